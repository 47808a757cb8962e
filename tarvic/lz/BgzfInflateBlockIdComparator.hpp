/*
 * BgzfInflateBlockIdComparator: order of the parallel inflater's ordered heap: work items are
 * compared by the block ids of the block objects they name; operator()(a, b) is true when a's
 * block comes later, so the smallest block id is on top.
 */
#ifndef TARVIC_LZ_BGZFINFLATEBLOCKIDCOMPARATOR_HPP
#define TARVIC_LZ_BGZFINFLATEBLOCKIDCOMPARATOR_HPP
#include <tarvic/lz/BgzfInflateBlock.hpp>
#include <tarvic/lz/BgzfThreadQueueElement.hpp>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateBlockIdComparator
		{
			BgzfInflateBlock::unique_ptr_type const * blocks;

			explicit BgzfInflateBlockIdComparator(BgzfInflateBlock::unique_ptr_type const * rblocks) : blocks(rblocks) {}

			bool operator()(BgzfThreadQueueElement const & a, BgzfThreadQueueElement const & b) const
			{
				return blocks[a.objectid]->blockid > blocks[b.objectid]->blockid;
			}
		};
	}
}
#endif
