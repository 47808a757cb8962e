/*
 * nextTwoPow(x): the smallest power of two >= x (1 for 0). Values above 2^63 have no such
 * power in 64 bits and give 0.
 */
#ifndef TARVIC_MATH_NEXTTWOPOW_HPP
#define TARVIC_MATH_NEXTTWOPOW_HPP

#include <tarvic/math/numbits.hpp>
#include <cstdint>

namespace tarvic
{
	namespace math
	{
		inline uint64_t nextTwoPow(uint64_t const x)
		{
			if (x == 0)
				return 1;
			if ((x & (x - 1)) == 0)
				return x;
			unsigned int const b = numbits(x);
			return b < 64 ? (uint64_t(1) << b) : 0;
		}
	}
}
#endif
