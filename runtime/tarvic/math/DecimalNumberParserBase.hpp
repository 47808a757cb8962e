/*
 * DecimalNumberParserBase: the tables of DecimalNumberParser, filled by the constructor.
 *
 * The per-size tables are indexed by the target type's size in bytes (1, 2, 4 or 8):
 * unsignedDigits / signedDigits / negativeDigits: the decimal digit counts of the unsigned
 * maximum, the signed maximum and the magnitude of the signed minimum; unsignedPrefixMax and
 * unsignedLastMax: the unsigned maximum divided by 10 and its remainder; idiv10 and
 * signedLastMax: the same for the signed maximum; indiv10: the signed minimum divided by 10
 * (rounded toward zero); negativeLastMax: the magnitude of the signed minimum's last digit.
 * The sign table accepts '+' and '-'; only '-' makes a number negative.
 */
#ifndef TARVIC_MATH_DECIMALNUMBERPARSERBASE_HPP
#define TARVIC_MATH_DECIMALNUMBERPARSERBASE_HPP

#include <tarvic/util/DigitTable.hpp>
#include <cstdint>

namespace tarvic
{
	namespace math
	{
		struct DecimalNumberParserBase
		{
			tarvic::util::DigitTable D;
			uint8_t signTable[256];
			uint8_t negativeSignTable[256];

			uint64_t unsignedDigits[9];
			uint64_t signedDigits[9];
			uint64_t negativeDigits[9];
			uint64_t unsignedPrefixMax[9];
			uint64_t unsignedLastMax[9];
			int64_t idiv10[9];
			int64_t signedLastMax[9];
			int64_t indiv10[9];
			int64_t negativeLastMax[9];

			DecimalNumberParserBase();
		};
	}
}
#endif
