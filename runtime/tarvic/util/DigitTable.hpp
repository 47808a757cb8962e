/*
 * DigitTable: a 256-entry table over byte values marking the decimal digits '0' to '9'.
 * operator[](c) is true when c is marked; a char is taken as an unsigned byte.
 */
#ifndef TARVIC_UTIL_DIGITTABLE_HPP
#define TARVIC_UTIL_DIGITTABLE_HPP

#include <cstdint>

namespace tarvic
{
	namespace util
	{
		struct DigitTable
		{
			uint8_t A[256];

			DigitTable();

			bool operator[](uint8_t const c) const { return A[c] != 0; }
			bool operator[](char const c) const { return A[static_cast<uint8_t>(c)] != 0; }
			bool operator[](int const c) const { return A[static_cast<uint8_t>(c)] != 0; }
		};
	}
}
#endif
