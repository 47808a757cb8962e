/*
 * BgzfInflateBlockIdInfo: id projection of the parallel inflater's ordered heap: the work item
 * itself, whose block id field the heap compares.
 */
#ifndef TARVIC_LZ_BGZFINFLATEBLOCKIDINFO_HPP
#define TARVIC_LZ_BGZFINFLATEBLOCKIDINFO_HPP
#include <tarvic/lz/BgzfThreadQueueElement.hpp>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateBlockIdInfo
		{
			BgzfThreadQueueElement const & operator()(BgzfThreadQueueElement const & e) const { return e; }
		};
	}
}
#endif
