/*
 * StdMutex: a plain (non-recursive) mutex. lock() blocks until the mutex is held, trylock()
 * takes it only when free (true when taken), unlock() releases it; only the holder unlocks.
 * Not copyable. Errors of the underlying mutex are std::system_error.
 *
 * lock() first retries trylock() a few times (a few microseconds) before it blocks: most
 * critical sections are a handful of instructions, and a waiter that sleeps on one pays a
 * system call and a wake-up far longer than the section it waited for.
 */
#ifndef TARVIC_PARALLEL_STDMUTEX_HPP
#define TARVIC_PARALLEL_STDMUTEX_HPP

#include <tarvic/parallel/CpuRelax.hpp>
#include <mutex>

namespace tarvic
{
	namespace parallel
	{
		struct StdMutex
		{
			typedef StdMutex this_type;

			std::mutex mutex;

			StdMutex() {}
			StdMutex(StdMutex const &) = delete;
			StdMutex & operator=(StdMutex const &) = delete;

			static unsigned int getSpinCount() { return 200; }

			void lock()
			{
				for (unsigned int i = 0; i < getSpinCount(); ++i)
				{
					if (mutex.try_lock())
						return;
					cpuRelax();
				}
				mutex.lock();
			}
			bool trylock() { return mutex.try_lock(); }
			void unlock() { mutex.unlock(); }
		};
	}
}
#endif
