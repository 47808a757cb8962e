/*
 * iabs(x): |x| for a signed 64-bit x. The one value without a signed magnitude, INT64_MIN, is
 * returned unchanged (computed without overflow).
 */
#ifndef TARVIC_MATH_IABS_HPP
#define TARVIC_MATH_IABS_HPP

#include <cstdint>

namespace tarvic
{
	namespace math
	{
		inline int64_t iabs(int64_t const x)
		{
			return x < 0 ? static_cast<int64_t>(~static_cast<uint64_t>(x) + 1) : x;
		}
	}
}
#endif
