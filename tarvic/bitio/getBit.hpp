/*
 * getBit(A, i) / getBit8(A, i): bit i of the 64-bit word array A, in the bit order of
 * tarvic::bitio (bit 0 is the most significant bit of A[0]); getBit8 uses the mask table.
 */
#ifndef TARVIC_BITIO_GETBIT_HPP
#define TARVIC_BITIO_GETBIT_HPP

#include <tarvic/bitio/BitMasks.hpp>
#include <cstdint>

namespace tarvic
{
	namespace bitio
	{
		inline bool getBit(uint64_t const * A, uint64_t const i)
		{
			return (A[i >> 6] >> (63 - (i & 63))) & 1;
		}

		inline bool getBit8(uint64_t const * A, uint64_t const i)
		{
			return (A[i >> 6] & BitMasks::mask[i & 63]) != 0;
		}
	}
}
#endif
