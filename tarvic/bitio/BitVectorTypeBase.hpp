/*
 * BitVectorTypeBase: get and set of single bits on raw 64-bit word arrays, in the bit order of
 * tarvic::bitio (bit 0 is the most significant bit of word 0).
 */
#ifndef TARVIC_BITIO_BITVECTORTYPEBASE_HPP
#define TARVIC_BITIO_BITVECTORTYPEBASE_HPP

#include <tarvic/bitio/getBit.hpp>
#include <tarvic/bitio/putBit.hpp>
#include <cstdint>

namespace tarvic
{
	namespace bitio
	{
		struct BitVectorTypeBase
		{
			static bool get(uint64_t const * A, uint64_t const i) { return getBit(A, i); }
			static void set(uint64_t * A, uint64_t const i, bool const b) { putBit(A, i, b); }
		};
	}
}
#endif
