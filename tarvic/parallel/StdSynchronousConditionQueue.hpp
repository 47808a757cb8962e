/*
 * StdSynchronousConditionQueue: a blocking FIFO queue whose taker can wait a bounded time.
 *
 * enque(v) appends v. deque() blocks until an element is there and returns the oldest.
 * trydeque(v) takes the oldest into v when one is there (true) and never blocks. timeddeque(v)
 * is trydeque that waits at most one bounded wait of the semaphore (false on timeout), so the
 * caller can test other conditions between waits. Any number of threads may call any operation.
 */
#ifndef TARVIC_PARALLEL_STDSYNCHRONOUSCONDITIONQUEUE_HPP
#define TARVIC_PARALLEL_STDSYNCHRONOUSCONDITIONQUEUE_HPP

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
		struct StdSynchronousConditionQueue
		{
			std::deque<T> Q;
			StdSpinLock lock;
			StdSemaphore semaphore;

			StdSynchronousConditionQueue() {}
			StdSynchronousConditionQueue(StdSynchronousConditionQueue const &) = delete;
			StdSynchronousConditionQueue & operator=(StdSynchronousConditionQueue const &) = delete;
			virtual ~StdSynchronousConditionQueue() {}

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
				ScopeStdSpinLock slock(lock);
				T v = std::move(Q.front());
				Q.pop_front();
				return v;
			}

			virtual bool timeddeque(T & v)
			{
				if (!semaphore.timedWait())
					return false;
				ScopeStdSpinLock slock(lock);
				v = std::move(Q.front());
				Q.pop_front();
				return true;
			}

			virtual bool trydeque(T & v)
			{
				if (!semaphore.trywait())
					return false;
				ScopeStdSpinLock slock(lock);
				v = std::move(Q.front());
				Q.pop_front();
				return true;
			}
		};
	}
}
#endif
