/*
 * StdTerminatableSynchronousQueue: a blocking FIFO queue that can be closed.
 *
 * enque(v) appends v and wakes one taker; on a closed queue it throws std::runtime_error
 * "StdTerminatableSynchronousQueue::enque: Queue is terminated". deque() blocks until an
 * element is there and returns the oldest; once the queue is closed and empty it throws
 * std::runtime_error "StdTerminatableSynchronousQueue::deque: Queue is terminated" (elements
 * enqueued before the close are still delivered). terminate() closes the queue and wakes the
 * blocked takers; getTerminated() is the number of terminate() calls, isTerminated() whether
 * there was one; getFillState() the number of elements held. Any number of threads may call
 * any operation.
 */
#ifndef TARVIC_PARALLEL_STDTERMINATABLESYNCHRONOUSQUEUE_HPP
#define TARVIC_PARALLEL_STDTERMINATABLESYNCHRONOUSQUEUE_HPP

#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <tarvic/parallel/StdSemaphore.hpp>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <utility>

namespace tarvic
{
	namespace parallel
	{
		template<typename T>
		struct StdTerminatableSynchronousQueue
		{
			typedef T value_type;

			private:
			std::deque<T> Q;
			StdMutex mutex;
			StdSemaphore semaphore;
			StdSpinLock lock;
			uint64_t size;
			uint64_t terminated;

			public:
			StdTerminatableSynchronousQueue() : size(0), terminated(0) {}
			StdTerminatableSynchronousQueue(StdTerminatableSynchronousQueue const &) = delete;
			StdTerminatableSynchronousQueue & operator=(StdTerminatableSynchronousQueue const &) = delete;

			void enque(T const & v)
			{
				{
					// the check and the append under one lock: nothing enters after terminate()
					ScopeStdMutex slock(mutex);
					if (isTerminated())
						throw std::runtime_error("StdTerminatableSynchronousQueue::enque: Queue is terminated");
					Q.push_back(v);
					ScopeStdSpinLock sslock(lock);
					size += 1;
				}
				semaphore.post();
			}

			T deque()
			{
				while (true)
				{
					bool const taken = semaphore.timedWait();
					ScopeStdMutex slock(mutex);
					if (taken && !Q.empty())
					{
						T v = std::move(Q.front());
						Q.pop_front();
						ScopeStdSpinLock sslock(lock);
						size -= 1;
						return v;
					}
					if (Q.empty() && isTerminated())
						throw std::runtime_error("StdTerminatableSynchronousQueue::deque: Queue is terminated");
				}
			}

			void terminate()
			{
				{
					ScopeStdMutex slock(mutex);
					ScopeStdSpinLock sslock(lock);
					terminated += 1;
				}
				semaphore.wakeAll();
			}

			uint64_t getTerminated()
			{
				ScopeStdSpinLock slock(lock);
				return terminated;
			}

			bool isTerminated() { return getTerminated() != 0; }

			uint64_t getFillState()
			{
				ScopeStdSpinLock slock(lock);
				return size;
			}
		};
	}
}
#endif
