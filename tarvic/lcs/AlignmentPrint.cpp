/*
 * Turns an edit script into text, either as a bare run of symbols or as numbered blocks that set
 * two texts above their script. printBlocks receives lines already padded with gap spaces and cuts
 * all three at the same columns, so it needs no steps itself. It counts the spaces and '+' symbols
 * in those lines to get positions and non-match fractions.
 */
#include <tarvic/lcs/AlignmentPrint.hpp>

#include <iomanip>
#include <sstream>

namespace tarvic
{
	namespace lcs
	{
		std::string AlignmentPrint::stepToString(step_type const s)
		{
			switch (s)
			{
				case StepMatch: return "+";
				case StepMismatch: return "-";
				case StepInsertion: return "I";
				case StepDeletion: return "D";
				default: return "?";
			}
		}

		std::ostream & AlignmentPrint::printTrace(std::ostream & out, step_type const * first, step_type const * last, uint64_t const indent)
		{
			out << std::string(indent, ' ');
			for (; first != last; ++first)
				out << stepToString(*first);
			return out;
		}

		std::string AlignmentPrint::traceLine(step_type const * first, step_type const * last)
		{
			std::ostringstream ostr;
			printTrace(ostr, first, last, 0);
			return ostr.str();
		}

		std::ostream & AlignmentPrint::printBlocks(std::ostream & out, std::string const & aline, std::string const & bline,
			std::string const & tline, uint64_t const lineWidth, uint64_t const aEnd, uint64_t const bEnd,
			uint64_t const aPos, uint64_t const bPos, std::string const & aName, std::string const & bName)
		{
			uint64_t const w = std::max(aName.size(), bName.size());
			std::string const an = std::string(w - aName.size(), ' ') + aName;
			std::string const bn = std::string(w - bName.size(), ' ') + bName;
			// Must be above zero, since it divides below; a lineWidth under 2 would wrap around.
			uint64_t const L = lineWidth - 2;
			uint64_t const longest = std::max(aline.size(), bline.size());
			// Rounds up: 100 columns at L = 78 give 177 / 78 = 2 blocks.
			uint64_t const numblocks = (longest + L - 1) / L;
			uint64_t const numwidth = std::max<uint64_t>(6, std::to_string(std::max(aEnd, bEnd)).size());

			uint64_t pa = aPos, pb = bPos;
			for (uint64_t i = 0; i < numblocks; ++i)
			{
				uint64_t const s = i * L;
				// pos refers to pa or pb, so the advance made in this block carries over to the
				// next.
				struct Row { std::string const & name; std::string const & line; uint64_t & pos; };
				Row rows[2] = { { an, aline, pa }, { bn, bline, pb } };
				for (Row & r : rows)
				{
					out << r.name << ' ' << std::setw(numwidth) << r.pos << std::setw(0) << ' ';
					if (s < r.line.size())
					{
						std::string const piece = r.line.substr(s, std::min(L, r.line.size() - s));
						out << piece;
						// Gap spaces consume no text: 78 columns with 3 spaces advance the
						// position by 75.
						r.pos += piece.size() - static_cast<uint64_t>(std::count(piece.begin(), piece.end(), ' '));
					}
					out << '\n';
				}
				out << std::string(w, ' ') << ' ' << std::string(numwidth, ' ') << ' ';
				if (s < tline.size())
				{
					std::string const piece = tline.substr(s, std::min(L, tline.size() - s));
					// piece is never empty here, so the division below is defined; "++-I" gives 2
					// / 4 = 0.5.
					uint64_t const nonmatch = piece.size() - static_cast<uint64_t>(std::count(piece.begin(), piece.end(), '+'));
					out << piece << " (" << static_cast<double>(nonmatch) / static_cast<double>(piece.size()) << ")";
				}
				out << '\n';
			}
			return out;
		}
	}
}
