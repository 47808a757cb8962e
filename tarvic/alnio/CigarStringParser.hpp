/*
 * CigarStringParser: CIGAR operations in their text form and as (operation, length) pairs
 * (parseCigarString and getOperationCode, see CigarStringParserBase).
 */
#ifndef TARVIC_ALNIO_CIGARSTRINGPARSER_HPP
#define TARVIC_ALNIO_CIGARSTRINGPARSER_HPP

#include <tarvic/alnio/CigarStringParserBase.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct CigarStringParser : public CigarStringParserBase
		{
		};
	}
}
#endif
