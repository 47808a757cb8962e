/*
 * BgzfInflateParallelThreadCallable: the worker loop of the parallel BGZF inflater. run() takes
 * work items from the context's work heap until the heap is terminated: a read item reads the
 * next compressed blocks of the stream into every free block object (see the context), a decompress item inflates the
 * oldest block read and hands it to the ordered heap. Block errors stay in the block objects.
 */
#ifndef TARVIC_LZ_BGZFINFLATEPARALLELTHREADCALLABLE_HPP
#define TARVIC_LZ_BGZFINFLATEPARALLELTHREADCALLABLE_HPP
#include <tarvic/lz/BgzfInflateParallelContext.hpp>
#include <tarvic/parallel/StdThreadCallable.hpp>
#include <cstdint>
#include <deque>
#include <vector>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateParallelThreadCallable : public tarvic::parallel::StdThreadCallable
		{
			BgzfInflateParallelContext & context;

			explicit BgzfInflateParallelThreadCallable(BgzfInflateParallelContext & rcontext) : context(rcontext), batch() {}

			void run() override;

			private:
			// the free object ids taken by one drain of the free list (reused)
			std::vector<uint64_t> batch;
			// the object id at the front of a list, taken under the list lock
			uint64_t takeFront(std::deque<uint64_t> & list);
			void readBlock();
			void decompressBlock();
		};
	}
}
#endif
