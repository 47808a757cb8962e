/*
 * OpticalComparatorYX: strict less-than order of read-end records by read group, tile, y, x (all
 * unsigned), for the optical-duplicate search.
 */
#ifndef TARVIC_ALNIO_OPTICALCOMPARATORYX_HPP
#define TARVIC_ALNIO_OPTICALCOMPARATORYX_HPP

#include <tarvic/alnio/ReadEndsBase.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct OpticalComparatorYX
		{
			bool operator()(ReadEndsBase const & A, ReadEndsBase const & B) const
			{
				if (A.getReadGroup() != B.getReadGroup())
					return A.getReadGroup() < B.getReadGroup();
				if (A.getTile() != B.getTile())
					return A.getTile() < B.getTile();
				if (A.getY() != B.getY())
					return A.getY() < B.getY();
				return A.getX() < B.getX();
			}
		};
	}
}
#endif
