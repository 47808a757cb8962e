/*
 * BamRangeParser: range strings. Each white-space separated word is "name", "name:a" or
 * "name:a-b" (1-based, ',' allowed inside numbers); the last ':' and then the last '-' split
 * the word, so names may hold ':' and '-' as long as a position follows.
 *
 * splitSpace(text): the non-empty words. parse(text, header): one owned range per word, in
 * order; throws "Found invalid range character in <number>" for a bad number and the header's
 * error for an unknown reference name. Numbers that do not fit 64 bits are rejected too.
 */
#ifndef TARVIC_ALNIO_BAMRANGEPARSER_HPP
#define TARVIC_ALNIO_BAMRANGEPARSER_HPP

#include <tarvic/alnio/BamRange.hpp>
#include <tarvic/alnio/BamHeader.hpp>

#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamRangeParser
		{
			static std::vector<std::string> splitSpace(std::string const & text);
			static int64_t parseNumber(std::string const & text);
			static std::vector<BamRange::unique_ptr_type> parse(std::string const & text, BamHeader const & header);
		};
	}
}
#endif
