/*
 * SimpleThreadPool: a fixed number of worker threads taking work packages from one priority heap
 * and handing each to the dispatcher registered for its dispatcher id.
 *
 * SimpleThreadPool(n) starts n workers and returns once all of them run (on failure the started
 * ones are stopped and joined and the error is passed on). Clients take dispatcher ids with
 * getNextDispatcherId(), register a dispatcher under each (registerDispatcher; not owned) and
 * enque packages (not owned; the enqueuer keeps a package alive until it was dispatched).
 * Package order: see SimpleThreadWorkPackageComparator.
 *
 * The first error a dispatcher throws puts the pool into panic mode: the heap is closed, the
 * workers end, queued packages are not run, and the error is kept. join() joins every worker
 * and removes their entries from the process-wide thread register (their ids may be reused by
 * any thread started afterwards), then throws a copy of the kept error (on every call while it
 * is kept). terminate() closes
 * the heap; idle workers notice within one bounded semaphore wait.
 *
 * The destructor terminates the pool and joins its workers before it frees anything, so a pool
 * that was never terminated (for example while an exception unwinds) neither hangs nor leaves a
 * worker running on freed memory. The destructor never throws; a kept error is dropped there.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADPOOL_HPP
#define TARVIC_PARALLEL_SIMPLETHREADPOOL_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/parallel/ScopeStdBasicSpinLock.hpp>
#include <tarvic/parallel/SimpleThreadPoolBase.hpp>
#include <tarvic/parallel/SimpleThreadPoolInterface.hpp>
#include <tarvic/parallel/SimpleThreadPoolThreadId.hpp>
#include <tarvic/parallel/SimpleThreadWorkPackageComparator.hpp>
#include <tarvic/parallel/StdMutex.hpp>
#include <tarvic/parallel/StdSemaphore.hpp>
#include <tarvic/parallel/StdTerminatableSynchronousHeap.hpp>
#include <tarvic/parallel/StdThread.hpp>
#include <atomic>
#include <memory>
#include <unordered_map>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadPool : public SimpleThreadPoolInterface, public SimpleThreadPoolBase
		{
			typedef SimpleThreadPool this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			std::atomic<uint64_t> nextDispatcherId;
			std::atomic<uint64_t> nextPackageId;
			std::atomic<bool> panicFlag;
			StdBasicSpinLock panicLock;
			std::unique_ptr<tarvic::exception::TarvicException> panicException;
			StdSemaphore startSem;
			tarvic::autoarray::AutoArray<StdThread::unique_ptr_type> threads;
			tarvic::autoarray::AutoArray<SimpleThreadPoolThreadId> threadIds;
			StdTerminatableSynchronousHeap<SimpleThreadWorkPackage *, SimpleThreadWorkPackageComparator> Q;
			std::unordered_map<uint64_t, SimpleThreadWorkPackageDispatcher *> dispatchers;
			StdMutex dispatcherLock;
			bool registered;

			SimpleThreadPool(uint64_t const numthreads);
			SimpleThreadPool(SimpleThreadPool const &) = delete;
			SimpleThreadPool & operator=(SimpleThreadPool const &) = delete;
			~SimpleThreadPool();

			uint64_t getNumThreads() const { return threads.size(); }

			void enque(SimpleThreadWorkPackage * package) override;
			void terminate() override;
			void notifyThreadStart() override;
			void registerDispatcher(uint64_t const id, SimpleThreadWorkPackageDispatcher * dispatcher) override;
			void panic(std::exception const & ex) override;
			void panic(tarvic::exception::TarvicException const & ex) override;
			bool isInPanicMode() override;
			SimpleThreadWorkPackage * getPackage() override;
			SimpleThreadWorkPackageDispatcher * getDispatcher(SimpleThreadWorkPackage * package) override;

			uint64_t getNextDispatcherId();
			void join();

			private:
			void joinAllNoThrow() noexcept;
			// removes the workers' entries from the process-wide thread register, once
			void unregister() noexcept;
		};
	}
}
#endif
