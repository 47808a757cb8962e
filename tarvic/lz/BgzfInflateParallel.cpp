#include <tarvic/lz/BgzfInflateParallel.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <tarvic/lz/BgzfInflateParallelThreadCallable.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/parallel/CpuRelax.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>

namespace tarvic
{
	namespace lz
	{
		BgzfInflateParallel::BgzfInflateParallel(std::istream & in, uint64_t const numthreads)
		: workheap(), context(), threads(), terminated(false), spinmicros(getMaxSpinMicroseconds())
		{
			if (numthreads == 0)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateParallel: thread count must be at least 1" << std::endl;
				se.finish(false);
				throw se;
			}
			uint64_t const numblocks = getBlocksPerThread() * numthreads;
			context.reset(new BgzfInflateParallelContext(workheap, in, numblocks));
			for (uint64_t i = 0; i < numblocks; ++i)
				context->freelist.push_back(i);
			for (uint64_t i = 0; i < numblocks; ++i)
				workheap.enque(BgzfThreadQueueElement(BgzfThreadOpBase::tarvic_lz_bgzf_op_read_block, i, 0));

			try
			{
				for (uint64_t i = 0; i < numthreads; ++i)
				{
					std::unique_ptr<tarvic::parallel::StdThreadCallable> callable(new BgzfInflateParallelThreadCallable(*context));
					threads.push_back(tarvic::parallel::StdThread::unique_ptr_type(new tarvic::parallel::StdThread(callable, std::string())));
					threads.back()->start();
				}
			}
			catch (...)
			{
				terminate();
				threads.clear();
				throw;
			}
		}

		BgzfInflateParallel::~BgzfInflateParallel()
		{
			if (!terminated)
				terminate();
			// joins every worker before the context goes
			threads.clear();
		}

		void BgzfInflateParallel::terminate()
		{
			tarvic::parallel::ScopeStdMutex llock(context->listlock);
			workheap.terminate();
			terminated = true;
		}

		BgzfThreadQueueElement BgzfInflateParallel::takeNext()
		{
			BgzfThreadQueueElement item;
			if (context->orderedheap.trydeque(item))
				return item;
			// The next block is usually a few microseconds away: waiting for it awake saves the
			// worker that finishes it the system call of a wake-up, made under the list lock.
			// The spin adapts: it halves (down to an eighth) after each wait that ended asleep (a
			// loaded machine or a slow stream, where spinning mostly burns processor time) and
			// is whole again after each one that it served.
			auto const start = std::chrono::steady_clock::now();
			auto const limit = std::chrono::microseconds(spinmicros);
			for (uint64_t i = 1; ; ++i)
			{
				if (context->orderedheap.trydeque(item))
				{
					spinmicros = getMaxSpinMicroseconds();
					return item;
				}
				tarvic::parallel::cpuRelax();
				if (i % 64 == 0 && std::chrono::steady_clock::now() - start > limit)
				{
					spinmicros = std::max(spinmicros / 2, getMaxSpinMicroseconds() / 8);
					return context->orderedheap.deque();
				}
			}
		}

		BgzfInflateInfo BgzfInflateParallel::readAndInfo(char * const buffer, uint64_t const size)
		{
			uint64_t const maxblock = BgzfConstants::getBgzfMaxBlockSize();
			if (size < maxblock)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateParallel::read(): buffer provided is too small: " << size << " < " << maxblock << std::endl;
				se.finish(false);
				throw se;
			}
			if (terminated)
				return BgzfInflateInfo(0, 0, true, 0);

			BgzfThreadQueueElement const item = takeNext();
			BgzfInflateBlock & block = *context->inflateB[item.objectid];
			if (block.failed())
			{
				terminate();
				throw tarvic::exception::TarvicException(block.getException());
			}
			assert(block.blockid == context->inflateeb);

			BgzfInflateInfo const info = block.blockinfo;
			if (info.uncompressed == 0 && info.streameof)
			{
				terminate();
				return info;
			}

			uint64_t const delivered = context->inflateeb++;
			std::memcpy(buffer, block.data.begin(), info.uncompressed);

			tarvic::parallel::ScopeStdMutex llock(context->listlock);
			context->freelist.push_back(item.objectid);
			// one queued read item or busy reader picks up every free object
			if (!context->readpending)
			{
				context->readpending = true;
				workheap.enque(BgzfThreadQueueElement(BgzfThreadOpBase::tarvic_lz_bgzf_op_read_block, item.objectid, 0));
			}
			context->orderedheap.setReadyFor(BgzfThreadQueueElement(BgzfThreadOpBase::tarvic_lz_bgzf_op_none, 0, delivered + 1));
			return info;
		}
	}
}
