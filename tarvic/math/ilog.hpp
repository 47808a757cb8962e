/*
 * ilog(x): floor(log2 x) for x >= 1, and 0 for x = 0.
 */
#ifndef TARVIC_MATH_ILOG_HPP
#define TARVIC_MATH_ILOG_HPP

#include <tarvic/math/numbits.hpp>
#include <cstdint>

namespace tarvic
{
	namespace math
	{
		inline unsigned int ilog(uint64_t const x)
		{
			return x ? numbits(x) - 1 : 0;
		}
	}
}
#endif
