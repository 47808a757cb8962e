/*
 * ERankBase: population counts of 64-bit words in the bit order of tarvic::bitio, where
 * position 0 is the most significant bit.
 *
 * popcount8(w): the one bits of w. popcount8(w, p): the one bits at positions 0 to p (p < 64).
 * popcount8m1(w, p): the one bits at positions below p (0 for p = 0; p < 64).
 */
#ifndef TARVIC_RANK_ERANKBASE_HPP
#define TARVIC_RANK_ERANKBASE_HPP

#include <tarvic/rank/BSwapBase.hpp>

#include <cstdint>

namespace tarvic
{
	namespace rank
	{
		struct ERankBase : public BSwapBase
		{
			~ERankBase() override {}

			static unsigned int popcount8(uint64_t const w) { return static_cast<unsigned int>(__builtin_popcountll(w)); }
			static unsigned int popcount8(uint64_t const w, unsigned int const p) { return popcount8(w >> (63 - p)); }
			static unsigned int popcount8m1(uint64_t const w, unsigned int const p) { return p ? popcount8(w >> (64 - p)) : 0; }
		};
	}
}
#endif
