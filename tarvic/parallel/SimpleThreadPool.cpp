/*
 * Starts the workers, feeds them through the heap Q and shuts them down. A package enters by
 * enque, a worker takes it out with getPackage, and getDispatcher looks up the object that runs
 * it. Closing Q is the stop signal shared by terminate, panic, the destructor and a failed
 * construction; joining comes after it. dispatcherLock guards the dispatcher map, panicLock the
 * kept error.
 */
#include <tarvic/parallel/SimpleThreadPool.hpp>
#include <tarvic/parallel/ParallelAssert.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <tarvic/parallel/SimpleThreadPoolThreadCallable.hpp>
#include <tarvic/parallel/SimpleThreadPoolThreadIdTree.hpp>
#include <algorithm>

tarvic::parallel::SimpleThreadPool::SimpleThreadPool(uint64_t const numthreads)
: nextDispatcherId(0), nextPackageId(0), panicFlag(false), panicLock(), panicException(), startSem(),
  threads(numthreads), threadIds(numthreads), Q(1), dispatchers(), dispatcherLock(), registered(false)
{
	try
	{
		for (uint64_t i = 0; i < numthreads; ++i)
		{
			std::unique_ptr<StdThreadCallable> callable(new SimpleThreadPoolThreadCallable(*this, i));
			threads[i] = StdThread::unique_ptr_type(new StdThread(callable, std::string()));
		}

		for (uint64_t i = 0; i < numthreads; ++i)
		{
			threads[i]->start();
			threadIds[i] = SimpleThreadPoolThreadId(threads[i]->get_id(), threads[i].get(), this, i);
		}

		// Sorting breaks the index match: from here on threadIds[i] need not describe threads[i].
		std::sort(threadIds.begin(), threadIds.end());
		SimpleThreadPoolThreadIdTree::addGlobal(threadIds.begin(), threadIds.end());
		// Set only after addGlobal succeeded, so that unregister() skips a range that was never
		// added.
		registered = true;

		for (uint64_t i = 0; i < numthreads; ++i)
			startSem.wait();
	}
	catch (...)
	{
		// A constructor that throws gets no destructor call, so the workers already running must
		// be stopped here, before the members they use are destroyed.
		Q.terminate();
		joinAllNoThrow();
		unregister();
		throw;
	}
}

void tarvic::parallel::SimpleThreadPool::joinAllNoThrow() noexcept
{
	for (uint64_t i = 0; i < threads.size(); ++i)
		if (threads[i])
		{
			// Caught per thread, so that one failing join does not leave the later workers
			// unjoined.
			try
			{
				threads[i]->tryJoin();
			}
			catch (...)
			{
			}
		}
}

tarvic::parallel::SimpleThreadPool::~SimpleThreadPool()
{
	// stop and join the workers before any member goes away
	Q.terminate();
	joinAllNoThrow();

	if (panicFlag.load())
		globalPanicCount -= 1;

	unregister();
}

void tarvic::parallel::SimpleThreadPool::unregister() noexcept
{
	// The flag makes a second call do nothing, as when the destructor follows join().
	if (registered)
	{
		try { SimpleThreadPoolThreadIdTree::removeGlobal(threadIds.begin(), threadIds.end()); } catch (...) {}
		registered = false;
	}
}

void tarvic::parallel::SimpleThreadPool::enque(SimpleThreadWorkPackage * package)
{
	package->packageid = nextPackageId++;
	// The package id must be set before this call: the heap's comparator reads it, and a worker
	// may take the package at once.
	Q.enque(package);
}

void tarvic::parallel::SimpleThreadPool::terminate()
{
	Q.terminate();
}

void tarvic::parallel::SimpleThreadPool::notifyThreadStart()
{
	startSem.post();
}

void tarvic::parallel::SimpleThreadPool::registerDispatcher(uint64_t const id, SimpleThreadWorkPackageDispatcher * dispatcher)
{
	ScopeStdMutex slock(dispatcherLock);
	dispatchers[id] = dispatcher;
}

uint64_t tarvic::parallel::SimpleThreadPool::getNextDispatcherId()
{
	ScopeStdMutex slock(dispatcherLock);
	// Skips ids registered without asking here: with 0 and 1 taken and the counter at 0, this
	// returns 2 and leaves 3. The increment keeps two calls apart even if neither id is registered
	// yet.
	while (dispatchers.find(nextDispatcherId.load()) != dispatchers.end())
		nextDispatcherId += 1;
	return nextDispatcherId++;
}

void tarvic::parallel::SimpleThreadPool::panic(tarvic::exception::TarvicException const & ex)
{
	ScopeStdBasicSpinLock slock(panicLock);
	// exchange returns the former value, so a pool adds at most one to globalPanicCount however
	// many workers fail; the destructor takes it back.
	bool const wasInPanic = panicFlag.exchange(true);
	if (!wasInPanic)
		globalPanicCount += 1;
	Q.terminate();
	if (!panicException)
		panicException = ex.uclone();
}

void tarvic::parallel::SimpleThreadPool::panic(std::exception const & ex)
{
	ScopeStdBasicSpinLock slock(panicLock);
	bool const wasInPanic = panicFlag.exchange(true);
	if (!wasInPanic)
		globalPanicCount += 1;
	Q.terminate();
	if (!panicException)
	{
		std::unique_ptr<tarvic::exception::TarvicException> tex(new tarvic::exception::TarvicException);
		tex->getStream() << ex.what();
		tex->finish(false);
		panicException = std::move(tex);
	}
}

bool tarvic::parallel::SimpleThreadPool::isInPanicMode()
{
	ScopeStdBasicSpinLock slock(panicLock);
	return panicFlag.load();
}

tarvic::parallel::SimpleThreadWorkPackage * tarvic::parallel::SimpleThreadPool::getPackage()
{
	return Q.deque();
}

tarvic::parallel::SimpleThreadWorkPackageDispatcher * tarvic::parallel::SimpleThreadPool::getDispatcher(SimpleThreadWorkPackage * package)
{
	ScopeStdMutex slock(dispatcherLock);
	auto const it = dispatchers.find(package->dispatcherid);
	TARVIC_PARALLEL_ASSERT(it != dispatchers.end(), "it != dispatchers.end()");
	return it->second;
}

// Does not close Q itself: the workers leave only after terminate() or a panic.
void tarvic::parallel::SimpleThreadPool::join()
{
	for (uint64_t i = 0; i < threads.size(); ++i)
		if (threads[i])
			threads[i]->tryJoin();

	// the joined threads' ids are free for reuse by threads started from now on: leave the
	// register now, not at destruction, so that a pool started while this one lives does not
	// meet its own thread ids in the register
	unregister();

	// Cloned under the lock but thrown after its release, and the kept error stays for later
	// calls.
	std::unique_ptr<tarvic::exception::TarvicException> copy;
	{
		ScopeStdBasicSpinLock slock(panicLock);
		if (panicException)
			copy = panicException->uclone();
	}
	if (copy)
		throw tarvic::exception::TarvicException(*copy);
}
