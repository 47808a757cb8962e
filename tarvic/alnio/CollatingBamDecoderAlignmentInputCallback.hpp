/*
 * CollatingBamDecoderAlignmentInputCallback: sees every record the collating decoder takes from
 * its input, in input order, excluded records included, each exactly once (also when the record
 * is put back and read again). The record is valid only during the call.
 */
#ifndef TARVIC_ALNIO_COLLATINGBAMDECODERALIGNMENTINPUTCALLBACK_HPP
#define TARVIC_ALNIO_COLLATINGBAMDECODERALIGNMENTINPUTCALLBACK_HPP

#include <tarvic/alnio/BamAlignment.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct CollatingBamDecoderAlignmentInputCallback
		{
			virtual ~CollatingBamDecoderAlignmentInputCallback() {}
			virtual void operator()(BamAlignment const & A) = 0;
		};
	}
}
#endif
