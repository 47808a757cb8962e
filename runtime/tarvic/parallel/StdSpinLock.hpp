/*
 * StdSpinLock: a spin lock for critical sections of a few instructions. lock() spins on an
 * atomic flag and yields the processor after a while, so a holder that was preempted can run;
 * trylock() takes the lock only when free (true when taken); unlock() releases it.
 */
#ifndef TARVIC_PARALLEL_STDSPINLOCK_HPP
#define TARVIC_PARALLEL_STDSPINLOCK_HPP

#include <atomic>
#include <thread>

namespace tarvic
{
	namespace parallel
	{
		struct StdSpinLock
		{
			std::atomic<bool> flag;

			StdSpinLock() : flag(false) {}
			StdSpinLock(StdSpinLock const &) = delete;
			StdSpinLock & operator=(StdSpinLock const &) = delete;

			bool trylock()
			{
				return !flag.load(std::memory_order_relaxed) && !flag.exchange(true, std::memory_order_acquire);
			}

			void lock()
			{
				unsigned int spins = 0;
				while (!trylock())
				{
					// wait for the flag to look free before trying again, reading only
					while (flag.load(std::memory_order_relaxed))
					{
						if (++spins >= 64)
						{
							std::this_thread::yield();
							spins = 0;
						}
					}
				}
			}

			void unlock() { flag.store(false, std::memory_order_release); }
		};
	}
}
#endif
