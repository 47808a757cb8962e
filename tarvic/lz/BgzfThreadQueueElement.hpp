/*
 * BgzfThreadQueueElement: one entry of the parallel writer's queues: the kind of work, the index
 * of a compression buffer (objectid) and a block id. ++ advances the block id; == and <= compare
 * block ids only. The default element is (none, 0, 0).
 */
#ifndef TARVIC_LZ_BGZFTHREADQUEUEELEMENT_HPP
#define TARVIC_LZ_BGZFTHREADQUEUEELEMENT_HPP

#include <tarvic/lz/BgzfThreadOpBase.hpp>
#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		struct BgzfThreadQueueElement
		{
			BgzfThreadOpBase::tarvic_lz_bgzf_op_type op;
			uint64_t objectid;
			uint64_t blockid;

			BgzfThreadQueueElement(
				BgzfThreadOpBase::tarvic_lz_bgzf_op_type const rop = BgzfThreadOpBase::tarvic_lz_bgzf_op_none,
				uint64_t const robjectid = 0, uint64_t const rblockid = 0)
			: op(rop), objectid(robjectid), blockid(rblockid) {}

			BgzfThreadQueueElement & operator++()
			{
				blockid += 1;
				return *this;
			}
			bool operator<=(BgzfThreadQueueElement const & o) const { return blockid <= o.blockid; }
			bool operator==(BgzfThreadQueueElement const & o) const { return blockid == o.blockid; }
		};
	}
}
#endif
