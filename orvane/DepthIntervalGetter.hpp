/*
 * DepthIntervalGetter: the positions of one reference of a depth-interval file, one at a time.
 *
 * DepthIntervalGetter(peeker) takes the reference of the peeker's next record (which stays in the
 * peeker); a peeker without a next record throws a TarvicException. getNext(depth, position)
 * yields each position of each record of that reference once, in file order, and returns false
 * when the next record belongs to another reference or the file is done; that record stays in
 * the peeker, so a new getter on the same peeker goes on with the next reference. Records of
 * length 0 yield nothing. The getter borrows the peeker and must not outlive it.
 */
#ifndef ORVANE_DEPTHINTERVALGETTER_HPP
#define ORVANE_DEPTHINTERVALGETTER_HPP

#include <orvane/DepthInterval.hpp>
#include <tarvic/aio/SerialisedPeeker.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cstdint>

namespace orvane
{
	struct DepthIntervalGetter
	{
		typedef tarvic::aio::SerialisedPeeker<DepthInterval> peeker_type;

		uint64_t refid;
		peeker_type & peeker;
		DepthInterval current;

		static uint64_t firstRefId(peeker_type & peeker)
		{
			DepthInterval D;
			if (!peeker.peekNext(D))
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] DepthIntervalGetter: no depth interval left in " << peeker.getFileName() << std::endl;
				se.finish();
				throw se;
			}
			return D.refid;
		}

		DepthIntervalGetter(peeker_type & rpeeker)
		: refid(firstRefId(rpeeker)), peeker(rpeeker), current()
		{
		}

		bool getNext(uint64_t & depth, uint64_t & position)
		{
			while (current.from >= current.to)
			{
				DepthInterval D;
				if (!peeker.peekNext(D) || D.refid != refid)
					return false;
				peeker.getNext(current);
			}
			depth = current.depth;
			position = current.from++;
			return true;
		}
	};
}
#endif
