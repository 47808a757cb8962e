/*
 * StdSynchronousConsecutiveHeap: a blocking heap that releases elements only in consecutive
 * id order, starting at the id of T() (0), and never beyond a ready-for id.
 *
 * T must offer operator== (same id), operator<= (id not larger) and prefix operator++ (next
 * id). IdInfo(v) yields the object whose id is compared; Compare orders the pre-heap so that
 * the smallest id is on top (Compare(a, b) true when a's id is larger).
 *
 * enque(forward, v): stores v; setReadyFor(forward, v): the largest id that may leave now is
 * v's. Both then release every element that is next in line and allowed: each released
 * element goes once to the FIFO read by deque() and, when forward is not null, once to
 * forward->enque (called while the heap's lock is held). deque() blocks until a released
 * element is there and returns the oldest; trydeque(v) takes it into v only when one is there
 * (true) and never blocks. Any number of threads may call any operation.
 * enque(v) and setReadyFor(v) are the same without a forward queue.
 */
#ifndef TARVIC_PARALLEL_STDSYNCHRONOUSCONSECUTIVEHEAP_HPP
#define TARVIC_PARALLEL_STDSYNCHRONOUSCONSECUTIVEHEAP_HPP

#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <tarvic/parallel/StdSemaphore.hpp>
#include <tarvic/parallel/StdTerminatableSynchronousQueue.hpp>
#include <cstdint>
#include <deque>
#include <queue>
#include <vector>

namespace tarvic
{
	namespace parallel
	{
		template<typename T, typename IdInfo, typename Compare>
		struct StdSynchronousConsecutiveHeap
		{
			IdInfo & info;
			std::priority_queue<T, std::vector<T>, Compare> preQ;
			T next;
			std::deque<T> Q;
			StdSpinLock lock;
			StdSemaphore semaphore;
			T readyfor;

			StdSynchronousConsecutiveHeap(Compare const & comp, IdInfo & rinfo)
			: info(rinfo), preQ(comp), next(), Q(), lock(), semaphore(), readyfor()
			{
			}
			StdSynchronousConsecutiveHeap(StdSynchronousConsecutiveHeap const &) = delete;
			StdSynchronousConsecutiveHeap & operator=(StdSynchronousConsecutiveHeap const &) = delete;

			template<typename Forward>
			void enque(Forward * forward, T const & v)
			{
				uint64_t c;
				{
					ScopeStdSpinLock slock(lock);
					preQ.push(v);
					c = releaseLocked(forward);
				}
				postCount(c);
			}

			template<typename Forward>
			void setReadyFor(Forward * forward, T const & v)
			{
				uint64_t c;
				{
					ScopeStdSpinLock slock(lock);
					readyfor = v;
					c = releaseLocked(forward);
				}
				postCount(c);
			}

			void enque(T const & v) { enque(static_cast<StdTerminatableSynchronousQueue<T> *>(nullptr), v); }
			void setReadyFor(T const & v) { setReadyFor(static_cast<StdTerminatableSynchronousQueue<T> *>(nullptr), v); }

			T deque()
			{
				semaphore.wait();
				ScopeStdSpinLock slock(lock);
				T const v = Q.front();
				Q.pop_front();
				return v;
			}

			bool trydeque(T & v)
			{
				if (!semaphore.trywait())
					return false;
				ScopeStdSpinLock slock(lock);
				v = Q.front();
				Q.pop_front();
				return true;
			}

			private:
			template<typename Forward>
			uint64_t releaseLocked(Forward * forward)
			{
				uint64_t c = 0;
				while (preQ.size() && info(preQ.top()) == next && info(preQ.top()) <= readyfor)
				{
					T const top = preQ.top();
					Q.push_back(top);
					if (forward)
						forward->enque(top);
					preQ.pop();
					++next;
					c += 1;
				}
				return c;
			}

			void postCount(uint64_t c)
			{
				while (c--)
					semaphore.post();
			}
		};
	}
}
#endif
