/*
 * BamSeqEncodeTable: base letter to 4-bit BAM code. The i-th letter of "=ACMGRSVTWYHKDBN" and
 * its lower-case form map to i; every other byte maps to 16 (no base).
 */
#ifndef TARVIC_ALNIO_BAMSEQENCODETABLE_HPP
#define TARVIC_ALNIO_BAMSEQENCODETABLE_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct BamSeqEncodeTable
		{
			tarvic::autoarray::AutoArray<uint8_t> A;

			BamSeqEncodeTable();

			uint8_t operator[](uint8_t const c) const { return A[c]; }
			uint8_t operator[](char const c) const { return A[static_cast<uint8_t>(c)]; }
		};
	}
}
#endif
