/*
 * Turns overlapping consensus stretches of one reference sequence into non-overlapping contigs and
 * writes each contig as a BAM record. ConsensusMerge::pieces trims the parts so that no reference
 * base is covered twice, calling Extract to cut the matching text; runs then groups touching
 * pieces by index, and joinRun concatenates a group. Both runs and joinRun rely on the sorted
 * order that pieces produces. merge returns the joined contigs, while mergeConsensus goes through
 * the same steps itself because it also needs the piece boundaries to build each alignment. RgInfo
 * separately formats a SAM read group header line.
 */
#include <Consensus.hpp>
#include <Fail.hpp>

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamAlignmentEncoderBase.hpp>
#include <tarvic/alnio/CigarStringParser.hpp>
#include <tarvic/alnio/MdStringComputationContext.hpp>
#include <tarvic/geometry/RangeSet.hpp>
#include <tarvic/lcs/AlignmentPrint.hpp>
#include <tarvic/lcs/NP.hpp>
#include <tarvic/util/FatalAssert.hpp>

#include <algorithm>
#include <deque>
#include <iostream>
#include <sstream>

namespace accord
{
	namespace
	{
		typedef tarvic::lcs::AlignmentTraceContainer::step_type step_type;
		// Treated as closed at both ends, whereas from and to of ConsensusPart and Range are
		// half-open. The reference range [100,150) is therefore handled as 100 to 149, which is
		// why conversions below add 1.
		typedef tarvic::math::IntegerInterval<int64_t> interval_type;

		struct Ident
		{
			static char mapfun(char const c) { return c; }
		};
	}

	std::ostream & operator<<(std::ostream & out, ConsensusPart const & P)
	{
		return out << "ConsensusPart(" << P.from << "," << P.to << "," << P.consensus << ")";
	}

	// Aligns the text to its reference range first, then hands the resulting trace to the overload
	// below.
	std::string ConsensusPart::print(std::string const & ref) const
	{
		tarvic::lcs::NP np;
		np.np(ref.begin() + from, ref.begin() + to, consensus.begin(), consensus.end());
		return print(ref, np);
	}

	// The trace must describe this part's whole consensus against ref[from,to), because the lines
	// are laid out from it without realigning.
	std::string ConsensusPart::print(std::string const & ref, tarvic::lcs::AlignmentTraceContainer const & trace) const
	{
		std::ostringstream out;
		out << trace.getAlignmentStatistics() << "\n";
		tarvic::lcs::AlignmentPrint::printAlignmentLines(out, ref.begin() + from, to - from, consensus.begin(), consensus.size(), 80,
			trace.traceBegin, trace.traceEnd, Ident::mapfun, from, 0, "ref", "cons");
		return out.str();
	}

	std::string Extract::extract(ConsensusPart const & part, std::string const & ref, interval_type const & I)
	{
		uint64_t const reffrom = part.from, refto = part.to;
		TARVIC_FATAL_ASSERT(refto >= reffrom);
		TARVIC_FATAL_ASSERT(refto <= ref.size());
		uint64_t const s = static_cast<uint64_t>(I.from), t = static_cast<uint64_t>(I.to);
		tarvic::lcs::NP np;
		np.np(ref.begin() + reffrom, ref.begin() + refto, part.consensus.begin(), part.consensus.end());
		step_type const * b = np.traceBegin;
		step_type const * e = np.traceEnd;
		uint64_t const w1 = tarvic::lcs::AlignmentTraceContainer::advanceMaxA(b, e, s - reffrom).second;
		uint64_t const b1 = tarvic::lcs::AlignmentTraceContainer::getStringLengthUsed(b, b + w1).second;
		uint64_t const w2 = tarvic::lcs::AlignmentTraceContainer::advanceMaxA(b + w1, e, t - s + 1).second;
		uint64_t const b2 = tarvic::lcs::AlignmentTraceContainer::getStringLengthUsed(b + w1, b + w1 + w2).second;
		return part.consensus.substr(b1, b2);
	}

	// Returns disjoint pieces ordered by position. With parts [0,100) and [80,150), the first is
	// longer and is kept whole, and the second keeps only [100,150).
	std::vector<ConsensusPart> ConsensusMerge::pieces(std::vector<ConsensusPart> const & parts, std::string const & ref)
	{
		// longest first; equally long parts keep their order, so the earlier one claims an overlap
		std::vector<ConsensusPart> byLength(parts);
		std::stable_sort(byLength.begin(), byLength.end(), [](ConsensusPart const & a, ConsensusPart const & b) {
			return ConsensusPartDiameterComparator()(b, a);
		});

		tarvic::geometry::RangeSet<Range> claimed(ref.size());
		// A deque leaves existing elements in place when it grows at the end; a vector could move
		// them and leave the set with dangling pointers.
		std::deque<Range> ranges; // the set points at these
		std::vector<ConsensusPart> result;
		for (ConsensusPart const & P : byLength)
		{
			interval_type const IA = P.getInterval();
			// A part with an empty interval claims nothing, and any text it holds is dropped with
			// it.
			if (IA.isEmpty())
				continue;
			if (P.to > ref.size())
				claimed.insert(Range(P.from, P.to)); // refused with the range set's message
			std::vector<interval_type> taken;
			for (Range const * R : claimed.search(Range(P.from, P.to)))
				taken.push_back(R->getInterval());
			// One part can yield several pieces when longer ones cover its middle, or none when it
			// is fully covered.
			for (interval_type const & piece : interval_type::difference(IA, taken))
			{
				TARVIC_FATAL_ASSERT(piece.from >= IA.from && piece.to <= IA.to);
				ranges.emplace_back(static_cast<uint64_t>(piece.from), static_cast<uint64_t>(piece.to) + 1);
				claimed.insert(ranges.back());
				result.emplace_back(ranges.back().from, ranges.back().to, Extract::extract(P, ref, piece));
			}
		}
		std::stable_sort(result.begin(), result.end());
		return result;
	}

	// Gives half-open index pairs into pieces, which must be sorted. Pieces [0,100), [100,150) and
	// [200,260) yield (0,2) and (2,3); no pieces yield no runs.
	std::vector<std::pair<uint64_t, uint64_t>> ConsensusMerge::runs(std::vector<ConsensusPart> const & pieces)
	{
		std::vector<std::pair<uint64_t, uint64_t>> R;
		for (uint64_t i = 0; i < pieces.size();)
		{
			uint64_t j = i + 1;
			while (j < pieces.size() && pieces[j].from == pieces[j - 1].to)
				++j;
			R.emplace_back(i, j);
			i = j;
		}
		return R;
	}

	// The run must hold at least one piece, as its first and last elements supply the bounds.
	ConsensusPart ConsensusMerge::joinRun(std::vector<ConsensusPart> const & pieces, std::pair<uint64_t, uint64_t> const & run)
	{
		ConsensusPart J(pieces[run.first].from, pieces[run.second - 1].to, std::string());
		for (uint64_t i = run.first; i < run.second; ++i)
			J.consensus += pieces[i].consensus;
		return J;
	}

	std::vector<ConsensusPart> ConsensusMerge::merge(std::vector<ConsensusPart> const & parts, std::string const & ref)
	{
		// every maximal run of touching pieces becomes one part, so a second pass would join nothing
		std::vector<ConsensusPart> const P = pieces(parts, ref);
		std::vector<ConsensusPart> result;
		for (std::pair<uint64_t, uint64_t> const & run : runs(P))
			result.push_back(joinRun(P, run));
		return result;
	}

	// Without an ID the result is empty, so no header line appears at all. Otherwise only filled
	// fields are added: ID x and SM y give @RG, ID:x and SM:y separated by tabs.
	std::string RgInfo::toString() const
	{
		if (ID.empty())
			return std::string();
		std::string s = "@RG\tID:" + ID;
		std::pair<char const *, std::string const *> const fields[] = {
			{"CN", &CN}, {"DS", &DS}, {"DT", &DT}, {"FO", &FO}, {"KS", &KS}, {"LB", &LB},
			{"PG", &PG}, {"PI", &PI}, {"PL", &PL}, {"PM", &PM}, {"PU", &PU}, {"SM", &SM}};
		for (auto const & F : fields)
			if (!F.second->empty())
				s += std::string("\t") + F.first + ":" + *F.second;
		return s + "\n";
	}

	// Consumes parts: the vector is empty on normal return, ready to collect the next reference.
	void mergeConsensus(std::vector<ConsensusPart> & parts, int64_t const refId, std::string const & refSeq, std::string const & fullName,
		tarvic::alnio::BamHeader const & header, int32_t const verbose, tarvic::alnio::BamBlockWriterBase & writer)
	{
		if (verbose > 1)
			std::cerr << "[mergeConsensus] " << refId << " " << parts.size() << std::endl;
		if (parts.empty())
			return;
		std::vector<ConsensusPart> const pieces = ConsensusMerge::pieces(parts, refSeq);
		std::vector<std::pair<uint64_t, uint64_t>> const runs = ConsensusMerge::runs(pieces);

		tarvic::lcs::NP np;
		tarvic::lcs::AlignmentTraceContainer trace;
		std::vector<step_type> steps;
		std::vector<tarvic::lcs::AlignmentTraceContainer::op_block_type> blocks;
		std::vector<tarvic::alnio::BamAlignmentDecoderBase::cigar_operation> cigar;
		tarvic::alnio::BamAlignmentEncoderBase::buffer_type buffer;
		std::string quality;
		tarvic::alnio::MdStringComputationContext context;
		tarvic::alnio::BamSeqEncodeTable const seqenc;
		std::string const refName = header.getRefIDName(refId);
		for (uint64_t i = 0; i < runs.size(); ++i)
		{
			ConsensusPart const P = ConsensusMerge::joinRun(pieces, runs[i]);
			// The contig's script is the scripts of its pieces one after another: every piece
			// starts where the reference and the text correspond, and an alignment of the whole
			// contig at once would need memory quadratic in its number of differences.
			steps.clear();
			for (uint64_t j = runs[i].first; j < runs[i].second; ++j)
			{
				ConsensusPart const & Q = pieces[j];
				np.np(refSeq.begin() + Q.from, refSeq.begin() + Q.to, Q.consensus.begin(), Q.consensus.end());
				// np is reused for the next piece, so its steps are copied out first.
				steps.insert(steps.end(), np.traceBegin, np.traceEnd);
			}
			if (trace.capacity() < steps.size())
				trace.resize(steps.size());
			trace.reset();
			// The trace grows only at its front, so feeding the steps in reverse restores their
			// original order.
			for (auto it = steps.rbegin(); it != steps.rend(); ++it)
				trace.push_front(*it);
			if (verbose > 1)
				std::cerr << refId << "\t" << refSeq.size() << "\t" << fullName << "\t" << P << "\n" << P.print(refSeq, trace) << std::flush;
			// The returned count, not the size of the cigar vector, tells the encoder how many
			// operations belong to this contig.
			uint64_t const ncigar = tarvic::alnio::CigarStringParser::traceToCigar(trace, blocks, cigar, 0, 0, 0, 0);

			std::string const name = "contig_" + std::to_string(refId) + "_" + refName + "_" + std::to_string(i) + "_" + std::to_string(P.from) + "_" + std::to_string(P.to);
			// BAM keeps the name length in one byte including the terminating NUL, which leaves
			// 254 characters, and SAM does not allow '@' in read names.
			if (name.size() > 254 || name.find('@') != std::string::npos)
				fail("[E] contig name " + name + " cannot be stored in a BAM record (too long or holding '@')");
			// Bytes of 255 are BAM's way of saying that base qualities are absent.
			quality.assign(P.consensus.size(), static_cast<char>(255));
			tarvic::alnio::BamAlignmentEncoderBase::encodeAlignment(buffer, seqenc, name.data(), static_cast<uint32_t>(name.size()),
				static_cast<int32_t>(refId), static_cast<int32_t>(P.from), 255, 0, cigar.begin(), static_cast<uint32_t>(ncigar), -1, -1,
				static_cast<uint32_t>(P.consensus.size()), P.consensus.data(), static_cast<uint32_t>(P.consensus.size()), quality.data(), 0);
			// Works on the encoded record, so it must follow encodeAlignment; it fills context
			// with the values for the MD and NM tags appended below.
			tarvic::alnio::BamAlignmentDecoderBase::calculateMd(buffer.begin(), buffer.length, context,
				refSeq.data() + P.from, refSeq.size() - P.from,
				tarvic::alnio::BamAlignmentDecoderBase::getSeq(buffer.begin()), P.consensus.size());
			std::string const md(context.mdText.begin());
			tarvic::alnio::BamAlignmentEncoderBase::putAuxString(buffer, "fn", (name + " " + fullName).c_str());
			tarvic::alnio::BamAlignmentEncoderBase::putAuxString(buffer, "MD", md.c_str());
			tarvic::alnio::BamAlignmentEncoderBase::putAuxNumber(buffer, "NM", 'i', static_cast<int32_t>(context.nm));
			tarvic::alnio::BamAlignmentEncoderBase::putAuxString(buffer, "RG", "readaccord_RG");
			writer.writeBamBlock(buffer.begin(), buffer.length);
		}
		parts.clear();
	}
}
