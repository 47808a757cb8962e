/*
 * StdTerminatableSynchronousHeap: a blocking priority heap that can be closed.
 *
 * The element greatest under Compare is taken first. enque(v) pushes v (also on a closed
 * heap). deque() blocks until an element can be taken and returns it; once terminate() has
 * been called threshold times the heap is closed and every deque() fails with
 * std::runtime_error "Heap is terminated", even while elements remain. A taker blocked on an
 * empty heap is woken when the heap closes (at the latest after one bounded wait). All operations may
 * be called from any number of threads.
 */
#ifndef TARVIC_PARALLEL_STDTERMINATABLESYNCHRONOUSHEAP_HPP
#define TARVIC_PARALLEL_STDTERMINATABLESYNCHRONOUSHEAP_HPP

#include <tarvic/parallel/ParallelAssert.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <tarvic/parallel/StdSemaphore.hpp>
#include <atomic>
#include <cstdint>
#include <functional>
#include <queue>
#include <stdexcept>
#include <vector>

namespace tarvic
{
	namespace parallel
	{
		template<typename T, typename Compare = std::less<T>>
		struct StdTerminatableSynchronousHeap
		{
			typedef T value_type;

			StdSemaphore semaphore;
			StdMutex mutex;
			std::priority_queue<T, std::vector<T>, Compare> Q;
			std::atomic<uint64_t> terminatecount;
			uint64_t const terminatethreshold;

			StdTerminatableSynchronousHeap(uint64_t const rterminatethreshold = 1, Compare const & comp = Compare())
			: semaphore(), mutex(), Q(comp), terminatecount(0), terminatethreshold(rterminatethreshold)
			{
			}
			StdTerminatableSynchronousHeap(StdTerminatableSynchronousHeap const &) = delete;
			StdTerminatableSynchronousHeap & operator=(StdTerminatableSynchronousHeap const &) = delete;
			virtual ~StdTerminatableSynchronousHeap() {}

			void enque(T const & v)
			{
				{
					ScopeStdMutex slock(mutex);
					Q.push(v);
				}
				semaphore.post();
			}

			void terminate()
			{
				bool closed;
				{
					ScopeStdMutex slock(mutex);
					terminatecount += 1;
					closed = terminatecount.load() >= terminatethreshold;
				}
				// blocked takers need not sit out their bounded wait to see the heap closed
				if (closed)
					semaphore.wakeAll();
			}

			// lock-free: every deque() asks, and the count only grows
			bool isTerminated() const
			{
				return terminatecount.load() >= terminatethreshold;
			}

			T deque()
			{
				bool taken;
				do
				{
					taken = semaphore.timedWait();
					if (isTerminated())
						throw std::runtime_error("Heap is terminated");
				} while (!taken);

				ScopeStdMutex slock(mutex);
				TARVIC_PARALLEL_ASSERT(Q.size(), "Q.size()");
				T const v = Q.top();
				Q.pop();
				return v;
			}
		};
	}
}
#endif
