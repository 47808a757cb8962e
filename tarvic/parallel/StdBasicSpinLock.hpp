/*
 * StdBasicSpinLock: a test-and-set spin lock, clear at construction. lock() busy-waits until it
 * sets the flag (no pause, no yield); unlock() clears it. Meant for rarely taken, very short
 * critical sections (the panic state of a thread pool).
 */
#ifndef TARVIC_PARALLEL_STDBASICSPINLOCK_HPP
#define TARVIC_PARALLEL_STDBASICSPINLOCK_HPP

#include <atomic>

namespace tarvic
{
	namespace parallel
	{
		struct StdBasicSpinLock
		{
			std::atomic_flag flag;

			StdBasicSpinLock() { flag.clear(); }
			StdBasicSpinLock(StdBasicSpinLock const &) = delete;
			StdBasicSpinLock & operator=(StdBasicSpinLock const &) = delete;

			void lock()
			{
				while (flag.test_and_set(std::memory_order_acquire))
				{
				}
			}

			void unlock() { flag.clear(std::memory_order_release); }
		};
	}
}
#endif
