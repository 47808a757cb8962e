/*
 * StdSemaphore: a counting semaphore, 0 at construction.
 *
 * post() adds one count and wakes one waiter. wait() blocks until a count is available and
 * takes it. trywait() takes a count if one is available (true) and never blocks. timedWait()
 * is wait() bounded by getTimedWaitMicroseconds(): true when a count was taken, false on
 * timeout. The bound only decides how late a blocked taker that tests some other condition
 * after each wait (a terminated heap, a pool in panic mode) notices it. wakeAll() ends every
 * timedWait() that is waiting at that moment (they return false unless a count was there), so
 * such a condition can be noticed at once; it adds no count and does not affect wait().
 *
 * The count is an atomic: post() and a wait that finds a count touch neither the mutex nor the
 * condition variable unless some taker sleeps, so a hand-over between busy threads costs no
 * system call. As before, post() may still touch the semaphore after a taker could see the
 * count, so a taker must not destroy the semaphore while a post() may be running.
 */
#ifndef TARVIC_PARALLEL_STDSEMAPHORE_HPP
#define TARVIC_PARALLEL_STDSEMAPHORE_HPP

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarvic
{
	namespace parallel
	{
		struct StdSemaphore
		{
			private:
			std::mutex mutex;
			std::condition_variable cond;
			std::atomic<uint64_t> count;
			// takers inside a blocking wait (changed under the mutex)
			std::atomic<uint64_t> sleepers;
			// under the mutex: advanced by wakeAll()
			uint64_t generation;

			public:
			StdSemaphore() : count(0), sleepers(0), generation(0) {}
			StdSemaphore(StdSemaphore const &) = delete;
			StdSemaphore & operator=(StdSemaphore const &) = delete;

			// length of the bounded wait of timedWait()
			static uint64_t getTimedWaitMicroseconds();

			void post();
			void wait();
			bool trywait();
			bool timedWait();
			void wakeAll();
		};
	}
}
#endif
