/*
 * StdSynchronousConditionQueue: the blocking FIFO queue (StdSynchronousQueue) whose taker can
 * also wait a bounded time.
 *
 * timeddeque(v) is trydeque that waits at most one bounded wait of the semaphore (false on
 * timeout), so the caller can test other conditions between waits. Any number of threads may
 * call any operation.
 */
#ifndef TARVIC_PARALLEL_STDSYNCHRONOUSCONDITIONQUEUE_HPP
#define TARVIC_PARALLEL_STDSYNCHRONOUSCONDITIONQUEUE_HPP

#include <tarvic/parallel/StdSynchronousQueue.hpp>

namespace tarvic
{
	namespace parallel
	{
		template<typename T>
		struct StdSynchronousConditionQueue : public StdSynchronousQueue<T>
		{
			typedef StdSynchronousQueue<T> base_type;

			virtual bool timeddeque(T & v)
			{
				if (!base_type::semaphore.timedWait())
					return false;
				v = base_type::takeFront();
				return true;
			}
		};
	}
}
#endif
