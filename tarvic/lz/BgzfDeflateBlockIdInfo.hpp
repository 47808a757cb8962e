/*
 * BgzfDeflateBlockIdInfo: id projection of the parallel writer's write queue: an element is
 * compared by its own block id (the block id of the buffer it names).
 */
#ifndef TARVIC_LZ_BGZFDEFLATEBLOCKIDINFO_HPP
#define TARVIC_LZ_BGZFDEFLATEBLOCKIDINFO_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/lz/BgzfThreadQueueElement.hpp>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateBlockIdInfo
		{
			tarvic::autoarray::AutoArray<BgzfDeflateBase::unique_ptr_type> & deflateB;

			BgzfDeflateBlockIdInfo(tarvic::autoarray::AutoArray<BgzfDeflateBase::unique_ptr_type> & rdeflateB) : deflateB(rdeflateB) {}

			BgzfThreadQueueElement const & operator()(BgzfThreadQueueElement const & v) const { return v; }
		};
	}
}
#endif
