/*
 * CigarStringParserBase: CIGAR text into (operation, length) pairs; CigarStringParser derives
 * from it and adds the conversions between pairs and edit scripts.
 *
 * parseCigarString(text): the operations of a SAM CIGAR text, in order, each as (code, length)
 * with the codes of bam_cigar_ops (M 0, I 1, D 2, N 3, S 4, H 5, P 6, = 7, X 8); "*" and the
 * empty text give no operation. A text that is not a sequence of decimal length and operation
 * letter, or a length above 2^28 - 1 (the most a BAM CIGAR word holds), throws a
 * TarvicException "[E] CigarStringParser::parseCigarString: invalid CIGAR string <text>" with
 * the reason in parentheses and a line end.
 */
#ifndef TARVIC_ALNIO_CIGARSTRINGPARSERBASE_HPP
#define TARVIC_ALNIO_CIGARSTRINGPARSERBASE_HPP

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct CigarStringParserBase
		{
			typedef std::pair<int32_t, int32_t> cigar_operation;

			// code of an operation letter, -1 for any other character
			static int getOperationCode(char const c);
			static std::vector<cigar_operation> parseCigarString(std::string const & text);
		};
	}
}
#endif
