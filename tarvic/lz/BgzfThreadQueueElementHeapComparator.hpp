/*
 * BgzfThreadQueueElementHeapComparator: order of the parallel writer's operation heap;
 * operator()(a, b) is true when a is taken after b. Write operations come before compress
 * operations, then smaller block ids, then smaller object ids.
 */
#ifndef TARVIC_LZ_BGZFTHREADQUEUEELEMENTHEAPCOMPARATOR_HPP
#define TARVIC_LZ_BGZFTHREADQUEUEELEMENTHEAPCOMPARATOR_HPP

#include <tarvic/lz/BgzfThreadQueueElement.hpp>

namespace tarvic
{
	namespace lz
	{
		struct BgzfThreadQueueElementHeapComparator
		{
			bool operator()(BgzfThreadQueueElement const & a, BgzfThreadQueueElement const & b) const
			{
				if (a.op != b.op)
					return static_cast<int32_t>(a.op) > static_cast<int32_t>(b.op);
				if (a.blockid != b.blockid)
					return a.blockid > b.blockid;
				return a.objectid > b.objectid;
			}
		};
	}
}
#endif
