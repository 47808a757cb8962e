/*
 * Moves blocks from the read step through inflation to the consumer and back. Each block carries
 * its decoder from reading until returnBlock(), so the number of decoders limits how far reading
 * runs ahead. Inflated blocks arrive in any order and wait in the heap until their number is next.
 * Packages are counted from before they are queued until a worker hands them back, which tells
 * waitForPackages() when the context may be destroyed.
 */
#include <tarvic/lz/BgzfInputContext.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <tarvic/parallel/ParallelAssert.hpp>
#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <chrono>

uint64_t tarvic::lz::BgzfInputContext::getNumDecoders(uint64_t const size)
{
	uint64_t const blocksize = BgzfConstants::getBgzfMaxBlockSize();
	// Rounds up, so a partial block size still gets a decoder: 64 MiB over 65536 gives 1024, and
	// one byte more gives 1025. A size of 0 fails the assertion.
	uint64_t const n = (size + blocksize - 1) / blocksize;
	TARVIC_PARALLEL_ASSERT(n, "zfreelist.capacity()");
	return n;
}

tarvic::lz::BgzfInputContext::BgzfInputContext(std::istream & in, tarvic::parallel::SimpleThreadPool & rpool, uint64_t const size)
: pool(rpool),
  streamAllocator(&in, 0),
  streamFreeList(1, streamAllocator),
  zfreelist(getNumDecoders(size)),
  dataAllocator(BgzfConstants::getBgzfMaxBlockSize()),
  dataFreeList(dataAllocator),
  readPackageFreeList(),
  decompressPackageFreeList(),
  readDispatcherId(pool.getNextDispatcherId()),
  decompressDispatcherId(pool.getNextDispatcherId()),
  readDispatcher(streamFreeList, zfreelist, dataFreeList, *this, *this),
  decompressDispatcher(*this, *this),
  eofSeen(false),
  returnedCount(0),
  returnedCountLock(),
  reorderHeap(zfreelist.capacity(), std::less<result_type>()),
  nextOutputBlockId(0),
  reorderLock(),
  outputQueue(),
  packagesLock(),
  packagesCond(),
  packagesInFlight(0)
{
	pool.registerDispatcher(readDispatcherId, &readDispatcher);
	pool.registerDispatcher(decompressDispatcherId, &decompressDispatcher);
}

void tarvic::lz::BgzfInputContext::packageEnqueued()
{
	std::lock_guard<std::mutex> slock(packagesLock);
	packagesInFlight += 1;
}

void tarvic::lz::BgzfInputContext::packageDone()
{
	// the last touch of this context by a worker: after the unlock the context may go away
	std::lock_guard<std::mutex> slock(packagesLock);
	packagesInFlight -= 1;
	packagesCond.notify_all();
}

void tarvic::lz::BgzfInputContext::waitForPackages()
{
	std::unique_lock<std::mutex> slock(packagesLock);
	while (packagesInFlight)
	{
		bool allEnded = true;
		for (uint64_t i = 0; i < pool.threads.size(); ++i)
			if (pool.threads[i] && !pool.threads[i]->hasFinished())
				allEnded = false;
		if (allEnded)
			break;
		// Only packageDone() notifies, so the timeout is what lets this loop see workers that
		// ended with packages still counted.
		packagesCond.wait_for(slock, std::chrono::milliseconds(100));
	}
}

void tarvic::lz::BgzfInputContext::enqueRead()
{
	read_package_type * package = readPackageFreeList.get();
	package->priority = 0;
	package->dispatcherid = readDispatcherId;
	package->packageid = 0;
	package->subid = 0;
	// Counted before queueing, since a fast worker could otherwise finish first and take the
	// unsigned count below zero.
	packageEnqueued();
	pool.enque(package);
}

void tarvic::lz::BgzfInputContext::init()
{
	enqueRead();
}

void tarvic::lz::BgzfInputContext::bgzfInflateReadPackageFinished(result_type result)
{
	decompress_package_type * package = decompressPackageFreeList.get();
	package->result = result;
	package->priority = 0;
	package->dispatcherid = decompressDispatcherId;
	package->packageid = 0;
	package->subid = 0;
	packageEnqueued();
	pool.enque(package);
}

void tarvic::lz::BgzfInputContext::bgzfInflateReadPackageReturn(read_package_type * package)
{
	// Put back before packageDone(), after which the free list may no longer exist.
	readPackageFreeList.put(package);
	packageDone();
}

void tarvic::lz::BgzfInputContext::bgzfInflateDecompressPackageReturn(decompress_package_type * package)
{
	decompressPackageFreeList.put(package);
	packageDone();
}

void tarvic::lz::BgzfInputContext::bgzfInflateDecompressPackageFinished(result_type result)
{
	// The lock covers the queueing too, or two workers could append their blocks out of order. If
	// block 5 is next and 6 and 7 are waiting, the arrival of 5 releases all three and the next
	// number becomes 8. The heap needs no more room than one entry per decoder.
	tarvic::parallel::ScopeStdSpinLock slock(reorderLock);
	reorderHeap.push(result);
	while (!reorderHeap.empty() && reorderHeap.top().blockid == nextOutputBlockId.load())
	{
		result_type next = reorderHeap.pop();
		if (next.last)
			eofSeen.set(true);
		outputQueue.enque(next);
		nextOutputBlockId += 1;
	}
}

void tarvic::lz::BgzfInputContext::returnBlock(result_type & result)
{
	// Both go back before a read is queued, so that read finds this decoder free.
	dataFreeList.put(result.data);
	zfreelist.put(result.inflatebase);
	result = result_type();

	if (eofSeen.get())
		return;

	bool refill = false;
	{
		tarvic::parallel::ScopeStdSpinLock slock(returnedCountLock);
		returnedCount += 1;
		// Refills come in batches: with 1024 decoders, every 256th returned block queues one read,
		// which goes on while decoders are free.
		if (returnedCount.load() == zfreelist.capacity() / 4)
		{
			returnedCount = 0;
			refill = true;
		}
	}
	// Queued outside the spin lock, because enqueRead() takes a mutex.
	if (refill)
		enqueRead();
}
