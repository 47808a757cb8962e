/*
 * lowbits(n): a 64-bit word with the n lowest bits set; all bits for n of 64 or more.
 */
#ifndef TARVIC_MATH_LOWBITS_HPP
#define TARVIC_MATH_LOWBITS_HPP

#include <cstdint>

namespace tarvic
{
	namespace math
	{
		inline uint64_t lowbits(uint64_t const n)
		{
			return n >= 64 ? ~static_cast<uint64_t>(0) : ((static_cast<uint64_t>(1) << n) - 1);
		}
	}
}
#endif
