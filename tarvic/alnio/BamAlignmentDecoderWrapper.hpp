/*
 * BamAlignmentDecoderWrapper: owns a reader together with whatever it reads from.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTDECODERWRAPPER_HPP
#define TARVIC_ALNIO_BAMALIGNMENTDECODERWRAPPER_HPP

#include <tarvic/alnio/BamAlignmentDecoder.hpp>

#include <memory>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentDecoderWrapper
		{
			typedef std::unique_ptr<BamAlignmentDecoderWrapper> unique_ptr_type;
			virtual ~BamAlignmentDecoderWrapper() {}
			virtual BamAlignmentDecoder & getDecoder() = 0;
		};
	}
}
#endif
