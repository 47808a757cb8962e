/*
 * SamDecoderWrapper: owns one SamDecoder (and through it an opened input, when given one).
 */
#ifndef TARVIC_ALNIO_SAMDECODERWRAPPER_HPP
#define TARVIC_ALNIO_SAMDECODERWRAPPER_HPP

#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/alnio/SamDecoder.hpp>

namespace tarvic
{
	namespace alnio
	{
		// Holds the decoder by value and hands it out through the base interface, so a reference
		// from getDecoder() is valid only while the wrapper lives; the constructor taking a
		// unique_ptr empties the caller's pointer.
		struct SamDecoderWrapper : public BamAlignmentDecoderWrapper
		{
			private:
			SamDecoder decoder;

			public:
			SamDecoderWrapper(std::istream & in, bool const putrank = false) : decoder(in, putrank) {}
			SamDecoderWrapper(std::unique_ptr<tarvic::aio::InputStreamInstance> & PISI, bool const putrank = false) : decoder(PISI, putrank) {}
			~SamDecoderWrapper() override {}

			BamAlignmentDecoder & getDecoder() override { return decoder; }
		};
	}
}
#endif
