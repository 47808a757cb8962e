/*
 * BamAlignmentInputPositionCallbackNull: the position callback that does nothing.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTINPUTPOSITIONCALLBACKNULL_HPP
#define TARVIC_ALNIO_BAMALIGNMENTINPUTPOSITIONCALLBACKNULL_HPP

#include <tarvic/alnio/BamAlignmentInputPositionUpdateCallback.hpp>
#include <tarvic/alnio/BamHeader.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentInputPositionCallbackNull : public BamAlignmentInputPositionUpdateCallback
		{
			// The copying callbacks construct their position callback from the header, so this
			// constructor must accept one although it ignores it; updatePosition is pure virtual
			// in the base and needs a body.
			explicit BamAlignmentInputPositionCallbackNull(BamHeader const &) {}
			void updatePosition(BamAlignment const &) override {}
		};
	}
}
#endif
