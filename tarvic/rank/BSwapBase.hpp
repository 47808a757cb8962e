/*
 * BSwapBase: bswap8(w), the 64-bit word w with its 8 bytes in reverse order.
 */
#ifndef TARVIC_RANK_BSWAPBASE_HPP
#define TARVIC_RANK_BSWAPBASE_HPP

#include <cstdint>

namespace tarvic
{
	namespace rank
	{
		struct BSwapBase
		{
			virtual ~BSwapBase() {}

			static uint64_t bswap8(uint64_t const w) { return __builtin_bswap64(w); }
		};
	}
}
#endif
