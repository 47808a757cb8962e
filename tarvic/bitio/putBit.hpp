/*
 * putBit(A, i, b) / putBit8(A, i, b): stores b in bit i of the 64-bit word array A (bit order of
 * tarvic::bitio): clears the bit, then ORs in the insert value for b.
 */
#ifndef TARVIC_BITIO_PUTBIT_HPP
#define TARVIC_BITIO_PUTBIT_HPP

#include <tarvic/bitio/BitMasks.hpp>
#include <cstdint>

namespace tarvic
{
	namespace bitio
	{
		inline void putBit(uint64_t * A, uint64_t const i, bool const b)
		{
			unsigned int const sh = 63 - static_cast<unsigned int>(i & 63);
			A[i >> 6] = (A[i >> 6] & ~(uint64_t(1) << sh)) | (static_cast<uint64_t>(b) << sh);
		}

		inline void putBit8(uint64_t * A, uint64_t const i, bool const b)
		{
			unsigned int const j = static_cast<unsigned int>(i & 63);
			A[i >> 6] = (A[i >> 6] & BitMasks::invmask[j]) | BitMasks::insmask[2 * j + (b ? 1 : 0)];
		}
	}
}
#endif
