/*
 * PopCnt8: popcnt8(w), the number of one bits of a 64-bit word.
 */
#ifndef TARVIC_RANK_POPCNT8_HPP
#define TARVIC_RANK_POPCNT8_HPP

#include <bit>
#include <cstdint>

namespace tarvic
{
	namespace rank
	{
		struct PopCnt8
		{
			virtual ~PopCnt8() {}

			static unsigned int popcnt8(uint64_t const w) { return static_cast<unsigned int>(std::popcount(w)); }
		};
	}
}
#endif
