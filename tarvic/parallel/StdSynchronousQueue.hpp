/*
 * StdSynchronousQueue: a blocking FIFO queue.
 *
 * enque(v) appends v. deque() blocks until an element is there and returns the oldest.
 * trydeque(v) takes the oldest into v when one is there (true) and never blocks.
 * getFillState() is the number of elements held. Any number of threads may call any operation.
 */
#ifndef TARVIC_PARALLEL_STDSYNCHRONOUSQUEUE_HPP
#define TARVIC_PARALLEL_STDSYNCHRONOUSQUEUE_HPP

#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <tarvic/parallel/StdSemaphore.hpp>
#include <cstdint>
#include <deque>
#include <utility>

namespace tarvic
{
	namespace parallel
	{
		template<typename T>
		struct StdSynchronousQueue
		{
			std::deque<T> Q;
			StdSpinLock lock;
			StdSemaphore semaphore;

			StdSynchronousQueue() {}
			StdSynchronousQueue(StdSynchronousQueue const &) = delete;
			StdSynchronousQueue & operator=(StdSynchronousQueue const &) = delete;
			virtual ~StdSynchronousQueue() {}

			void enque(T const & v)
			{
				{
					ScopeStdSpinLock slock(lock);
					Q.push_back(v);
				}
				semaphore.post();
			}

			uint64_t getFillState()
			{
				ScopeStdSpinLock slock(lock);
				return Q.size();
			}

			virtual T deque()
			{
				semaphore.wait();
				return takeFront();
			}

			virtual bool trydeque(T & v)
			{
				if (!semaphore.trywait())
					return false;
				v = takeFront();
				return true;
			}

			protected:
			// the oldest element; the caller has taken one count of the semaphore for it
			T takeFront()
			{
				ScopeStdSpinLock slock(lock);
				T v = std::move(Q.front());
				Q.pop_front();
				return v;
			}
		};
	}
}
#endif
