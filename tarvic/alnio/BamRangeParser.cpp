/*
 * Turns a range string into owned range objects. parse() takes the words from splitSpace(), cuts
 * each at its separators, converts positions with parseNumber() and picks the range class by which
 * separators it found. An exception for one word discards the ranges already built.
 */
#include <tarvic/alnio/BamRangeParser.hpp>
#include <tarvic/alnio/BamRangeChromosome.hpp>
#include <tarvic/alnio/BamRangeHalfOpen.hpp>
#include <tarvic/alnio/BamRangeInterval.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cctype>
#include <limits>

namespace tarvic
{
	namespace alnio
	{
		std::vector<std::string> BamRangeParser::splitSpace(std::string const & text)
		{
			std::vector<std::string> V;
			uint64_t i = 0;
			while (i < text.size())
			{
				while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
					++i;
				uint64_t const j = i;
				while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
					++i;
				// Trailing white space leaves i equal to j, so no empty word is stored.
				if (i > j)
					V.push_back(text.substr(j, i - j));
			}
			return V;
		}

		int64_t BamRangeParser::parseNumber(std::string const & text)
		{
			int64_t v = 0;
			for (char const c : text)
			{
				if (c == ',')
					continue;
				// The division tests for overflow before it can happen: with v =
				// 922337203685477580 the digit 7 still fits, while 8 is rejected.
				if (c < '0' || c > '9' || v > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Found invalid range character in " << text << std::endl;
					se.finish();
					throw se;
				}
				v = v * 10 + (c - '0');
			}
			return v;
		}

		std::vector<BamRange::unique_ptr_type> BamRangeParser::parse(std::string const & text, BamHeader const & header)
		{
			std::vector<BamRange::unique_ptr_type> R;
			for (std::string const & word : splitSpace(text))
			{
				// Splitting at the last colon makes "a:b:5-9" the name "a:b" with positions 5 and
				// 9. A word without a colon is taken whole as a name, hyphens included.
				uint64_t const colon = word.rfind(':');
				if (colon == std::string::npos)
				{
					R.push_back(BamRange::unique_ptr_type(new BamRangeChromosome(word, header)));
					continue;
				}
				std::string const name = word.substr(0, colon);
				std::string const rest = word.substr(colon + 1);
				// Searched only behind the colon, so a hyphen in the name cannot be taken for the
				// separator.
				uint64_t const dash = rest.rfind('-');
				if (dash == std::string::npos)
					R.push_back(BamRange::unique_ptr_type(new BamRangeHalfOpen(name, parseNumber(rest), header)));
				else
				{
					int64_t const a = parseNumber(rest.substr(0, dash));
					int64_t const b = parseNumber(rest.substr(dash + 1));
					R.push_back(BamRange::unique_ptr_type(new BamRangeInterval(name, a, b, header)));
				}
			}
			return R;
		}
	}
}
