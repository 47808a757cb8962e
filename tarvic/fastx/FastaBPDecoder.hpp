/*
 * FastaBPDecoder and FastaBPSequenceDecoder: the packed FASTA reader with the standard letters
 * of the two- and three-bit codes (FastaBPSequenceDecoderRemap).
 */
#ifndef TARVIC_FASTX_FASTABPDECODER_HPP
#define TARVIC_FASTX_FASTABPDECODER_HPP

#include <tarvic/fastx/FastaBPDecoderTemplate.hpp>
#include <tarvic/fastx/FastaBPSequenceDecoderRemap.hpp>

namespace tarvic
{
	namespace fastx
	{
		typedef FastaBPDecoderTemplate<FastaBPSequenceDecoderRemap> FastaBPDecoder;
		typedef FastaBPSequenceDecoderTemplate<FastaBPSequenceDecoderRemap> FastaBPSequenceDecoder;
	}
}
#endif
