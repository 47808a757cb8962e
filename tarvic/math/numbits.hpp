/*
 * numbits(x): the number of significant bits of x (0 for 0, 1 for 1, 3 for 5).
 */
#ifndef TARVIC_MATH_NUMBITS_HPP
#define TARVIC_MATH_NUMBITS_HPP

#include <bit>
#include <cstdint>

namespace tarvic
{
	namespace math
	{
		inline unsigned int numbits(uint64_t const x)
		{
			return static_cast<unsigned int>(std::bit_width(x));
		}
	}
}
#endif
