/*
 * BamRangeDecoderWrapper: owns one BamRangeDecoder and hands it out through getDecoder().
 */
#ifndef TARVIC_ALNIO_BAMRANGEDECODERWRAPPER_HPP
#define TARVIC_ALNIO_BAMRANGEDECODERWRAPPER_HPP

#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/alnio/BamRangeDecoder.hpp>

namespace tarvic
{
	namespace alnio
	{
		// Adapts a range decoder, held by value, to the wrapper interface. The reference from
		// getDecoder() is valid only while this object lives, and errors about the file, index or
		// ranges leave through the constructor.
		struct BamRangeDecoderWrapper : public BamAlignmentDecoderWrapper
		{
			BamRangeDecoder decoder;

			BamRangeDecoderWrapper(std::string const & filename, std::string const & ranges, bool const putrank = false)
			: decoder(filename, ranges, putrank) {}

			BamAlignmentDecoder & getDecoder() override { return decoder; }
		};
	}
}
#endif
