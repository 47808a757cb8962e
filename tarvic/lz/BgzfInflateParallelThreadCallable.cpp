/*
 * Worker side of the parallel inflater: one worker at a time reads blocks in stream order, while
 * others inflate them in parallel and pass them to the ordered heap. Objects travel from the free
 * list through the read list to that heap, and the consumer frees them again.
 */
#include <tarvic/lz/BgzfInflateParallelThreadCallable.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <exception>

namespace tarvic
{
	namespace lz
	{
		void BgzfInflateParallelThreadCallable::run()
		{
			while (true)
			{
				BgzfThreadQueueElement item;
				try
				{
					item = context.workheap.deque();
				}
				catch (std::exception const &)
				{
					// the heap was terminated: the consumer is done
					return;
				}

				switch (item.op)
				{
					case BgzfThreadOpBase::tarvic_lz_bgzf_op_read_block:
						readBlock();
						break;
					case BgzfThreadOpBase::tarvic_lz_bgzf_op_decompress_block:
						decompressBlock();
						break;
					default:
						break;
				}
			}
		}

		uint64_t BgzfInflateParallelThreadCallable::takeFront(std::deque<uint64_t> & list)
		{
			tarvic::parallel::ScopeStdMutex llock(context.listlock);
			uint64_t const objectid = list.front();
			list.pop_front();
			return objectid;
		}

		void BgzfInflateParallelThreadCallable::readBlock()
		{
			{
				tarvic::parallel::ScopeStdMutex llock(context.listlock);
				// a busy reader drains the free list again before it stops
				if (context.readactive)
					return;
				context.readactive = true;
			}

			tarvic::parallel::ScopeStdMutex rlock(context.readlock);
			while (true)
			{
				{
					tarvic::parallel::ScopeStdMutex llock(context.listlock);
					// The empty test and the clearing of both flags share one lock hold. The
					// consumer frees an object under the same lock, so either this reader sees it
					// or the consumer queues a new read item.
					if (context.freelist.empty())
					{
						context.readactive = false;
						context.readpending = false;
						return;
					}
					batch.assign(context.freelist.begin(), context.freelist.end());
					context.freelist.clear();
				}

				for (uint64_t const objectid : batch)
				{
					BgzfInflateBlock & block = *context.inflateB[objectid];
					// Ids are assigned under the read lock, so they follow stream order.
					block.blockid = context.nextblockid++;
					block.readBlock(context.in);

					tarvic::parallel::ScopeStdMutex llock(context.listlock);
					context.readlist.push_back(objectid);
					context.workheap.enque(BgzfThreadQueueElement(BgzfThreadOpBase::tarvic_lz_bgzf_op_decompress_block, objectid, block.blockid));
				}
			}
		}

		void BgzfInflateParallelThreadCallable::decompressBlock()
		{
			// Each decompress item was queued together with one read list entry, so the list
			// cannot be empty here.
			uint64_t const objectid = takeFront(context.readlist);

			BgzfInflateBlock & block = *context.inflateB[objectid];
			block.decompressBlock();

			// A failed block is queued as well, so the consumer meets its error in order.
			tarvic::parallel::ScopeStdMutex llock(context.listlock);
			context.orderedheap.enque(BgzfThreadQueueElement(BgzfThreadOpBase::tarvic_lz_bgzf_op_none, objectid, block.blockid));
		}
	}
}
