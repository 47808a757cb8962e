/*
 * FastaBPSequenceDecoderRemap: the letters of the two- and three-bit codes of packed FASTA
 * blocks: 0 A, 1 C, 2 G, 3 T, any other code N.
 */
#ifndef TARVIC_FASTX_FASTABPSEQUENCEDECODERREMAP_HPP
#define TARVIC_FASTX_FASTABPSEQUENCEDECODERREMAP_HPP

#include <tarvic/fastx/DNABaseCodes.hpp>

#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		struct FastaBPSequenceDecoderRemap
		{
			static char remapChar(uint64_t const code) { return tarvic::fastx::remapChar(code); }
		};
	}
}
#endif
