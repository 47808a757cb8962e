/*
 * BgzfDeflateBlockIdComparator: order of the write queue's pre-heap: true when the block id of
 * the buffer named by a is greater than that of b, so the smallest block id is on top.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEBLOCKIDCOMPARATOR_HPP
#define TARVIC_LZ_BGZFDEFLATEBLOCKIDCOMPARATOR_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/lz/BgzfThreadQueueElement.hpp>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateBlockIdComparator
		{
			tarvic::autoarray::AutoArray<BgzfDeflateBase::unique_ptr_type> * deflateB;

			BgzfDeflateBlockIdComparator(tarvic::autoarray::AutoArray<BgzfDeflateBase::unique_ptr_type> & rdeflateB) : deflateB(&rdeflateB) {}

			bool operator()(BgzfThreadQueueElement const & a, BgzfThreadQueueElement const & b) const
			{
				return (*deflateB)[a.objectid]->blockid > (*deflateB)[b.objectid]->blockid;
			}
		};
	}
}
#endif
