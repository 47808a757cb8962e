/*
 * BgzfInflateParallelContext: the state the parallel inflater's workers and its consumer share.
 *
 * workheap: read and decompress work (decompress first, then lower block ids); readlock:
 * reading from the stream and assigning block ids; listlock: the free list, the read list and
 * the hand-over into the ordered heap, which releases inflated blocks strictly by block id and
 * no further than the consumer's ready-for limit. Lock order: readlock before listlock.
 *
 * Reading is batched: the worker that runs a read item keeps the read lock and reads every
 * free block object it finds, handing each block to the decompressors as soon as it is read,
 * until the free list is empty. Read items that arrive while such a reader is busy return at
 * once, so that workers do not sleep on the read lock while decompress work waits.
 */
#ifndef TARVIC_LZ_BGZFINFLATEPARALLELCONTEXT_HPP
#define TARVIC_LZ_BGZFINFLATEPARALLELCONTEXT_HPP
#include <tarvic/lz/BgzfInflateBlock.hpp>
#include <tarvic/lz/BgzfInflateBlockIdComparator.hpp>
#include <tarvic/lz/BgzfInflateBlockIdInfo.hpp>
#include <tarvic/lz/BgzfThreadQueueElement.hpp>
#include <tarvic/lz/BgzfThreadQueueElementHeapComparator.hpp>
#include <tarvic/parallel/StdMutex.hpp>
#include <tarvic/parallel/StdSynchronousConsecutiveHeap.hpp>
#include <tarvic/parallel/StdTerminatableSynchronousHeap.hpp>
#include <cstdint>
#include <deque>
#include <istream>
#include <vector>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateParallelContext
		{
			typedef tarvic::parallel::StdTerminatableSynchronousHeap<BgzfThreadQueueElement, BgzfThreadQueueElementHeapComparator> work_heap_type;

			work_heap_type & workheap;
			std::istream & in;
			uint64_t nextblockid;
			tarvic::parallel::StdMutex readlock;
			tarvic::parallel::StdMutex listlock;
			std::vector<BgzfInflateBlock::unique_ptr_type> inflateB;
			std::deque<uint64_t> freelist;
			std::deque<uint64_t> readlist;
			BgzfInflateBlockIdComparator comparator;
			BgzfInflateBlockIdInfo idinfo;
			tarvic::parallel::StdSynchronousConsecutiveHeap<BgzfThreadQueueElement, BgzfInflateBlockIdInfo, BgzfInflateBlockIdComparator> orderedheap;
			uint64_t inflateeb;
			// under the list lock: readpending while a read item is queued or a reader is busy
			// (the consumer queues a new read item only when it is clear); readactive while a
			// worker is inside the read loop, which drains the free list until it finds it empty
			bool readpending;
			bool readactive;

			BgzfInflateParallelContext(work_heap_type & rworkheap, std::istream & rin, uint64_t const numblocks)
			: workheap(rworkheap), in(rin), nextblockid(0), readlock(), listlock(), inflateB(makeBlocks(numblocks)),
			  freelist(), readlist(), comparator(inflateB.data()), idinfo(), orderedheap(comparator, idinfo), inflateeb(0),
			  readpending(true), readactive(false)
			{
			}

			static std::vector<BgzfInflateBlock::unique_ptr_type> makeBlocks(uint64_t const n)
			{
				std::vector<BgzfInflateBlock::unique_ptr_type> V(n);
				for (uint64_t i = 0; i < n; ++i)
					V[i] = BgzfInflateBlock::unique_ptr_type(new BgzfInflateBlock(i));
				return V;
			}
		};
	}
}
#endif
