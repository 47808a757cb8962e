/*
 * BamAlignmentInputPositionUpdateCallback: told of every record a copying input callback
 * writes, before it is written.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTINPUTPOSITIONUPDATECALLBACK_HPP
#define TARVIC_ALNIO_BAMALIGNMENTINPUTPOSITIONUPDATECALLBACK_HPP

#include <tarvic/alnio/BamAlignment.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentInputPositionUpdateCallback
		{
			virtual ~BamAlignmentInputPositionUpdateCallback() {}
			virtual void updatePosition(BamAlignment const & A) = 0;
		};
	}
}
#endif
