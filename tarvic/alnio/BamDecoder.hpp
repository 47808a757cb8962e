/*
 * BamDecoder: the serial BAM reader (BamDecoderTemplate over BgzfInflateStream).
 */
#ifndef TARVIC_ALNIO_BAMDECODER_HPP
#define TARVIC_ALNIO_BAMDECODER_HPP

#include <tarvic/alnio/BamDecoderTemplate.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>

namespace tarvic
{
	namespace alnio
	{
		typedef BamDecoderTemplate<tarvic::lz::BgzfInflateStream> BamDecoder;
	}
}
#endif
