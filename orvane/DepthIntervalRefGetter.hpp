/*
 * DepthIntervalRefGetter: every position of a depth-interval file, across all its references, one
 * at a time and in file order.
 *
 * peekNext(depth, position, refid) gives the current position without consuming it, getNext the
 * same consuming it; both return false when the file is done. Records of length 0 give nothing.
 * The records must be in position order with no position given twice: each non-empty record has
 * to start at or after the end of the previous non-empty one of its reference, and reference ids
 * may only grow. A record breaking this throws a TarvicException naming the file and both records,
 * so that a merge never yields positions out of order. The getter borrows the peeker.
 */
#ifndef ORVANE_DEPTHINTERVALREFGETTER_HPP
#define ORVANE_DEPTHINTERVALREFGETTER_HPP

#include <orvane/DepthInterval.hpp>
#include <tarvic/aio/SerialisedPeeker.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cstdint>

namespace orvane
{
	struct DepthIntervalRefGetter
	{
		typedef tarvic::aio::SerialisedPeeker<DepthInterval> peeker_type;

		peeker_type & peeker;
		DepthInterval current;
		// the last non-empty record taken and the number of records taken, for the order check
		DepthInterval previous;
		uint64_t numrecords;

		DepthIntervalRefGetter(peeker_type & rpeeker) : peeker(rpeeker), current(), previous(), numrecords(0) {}

		bool peekNext(uint64_t & depth, uint64_t & position, uint64_t & refid)
		{
			if (!fill())
				return false;
			depth = current.depth;
			position = current.from;
			refid = current.refid;
			return true;
		}

		bool getNext(uint64_t & depth, uint64_t & position, uint64_t & refid)
		{
			if (!peekNext(depth, position, refid))
				return false;
			current.from += 1;
			return true;
		}

		private:
		// skips exhausted intervals; false when the file is done
		bool fill()
		{
			while (current.from >= current.to)
			{
				if (!peeker.getNext(current))
					return false;
				numrecords += 1;
				if (current.from < current.to)
				{
					if (numrecords > 1 && previous.from < previous.to &&
						(current.refid < previous.refid || (current.refid == previous.refid && current.from < previous.to)))
						throwOutOfOrder();
					previous = current;
				}
			}
			return true;
		}

		void throwOutOfOrder() const
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] depth file " << peeker.getFileName() << " is not in position order: record "
				<< numrecords << " (" << current << ") starts before the end of the record (" << previous << ") before it" << std::endl;
			se.finish();
			throw se;
		}
	};
}
#endif
