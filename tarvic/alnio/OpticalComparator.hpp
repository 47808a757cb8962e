/*
 * OpticalComparator: strict less-than order of read-end records by read group, tile, x, y (all
 * unsigned), for the optical-duplicate search.
 */
#ifndef TARVIC_ALNIO_OPTICALCOMPARATOR_HPP
#define TARVIC_ALNIO_OPTICALCOMPARATOR_HPP

#include <tarvic/alnio/ReadEndsBase.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct OpticalComparator
		{
			bool operator()(ReadEndsBase const & A, ReadEndsBase const & B) const
			{
				if (A.getReadGroup() != B.getReadGroup())
					return A.getReadGroup() < B.getReadGroup();
				if (A.getTile() != B.getTile())
					return A.getTile() < B.getTile();
				if (A.getX() != B.getX())
					return A.getX() < B.getX();
				return A.getY() < B.getY();
			}
		};
	}
}
#endif
