/*
 * StdMutex: a plain (non-recursive) mutex. lock() blocks until the mutex is held, trylock()
 * takes it only when free (true when taken), unlock() releases it; only the holder unlocks.
 * Not copyable. Errors of the underlying mutex are std::system_error.
 */
#ifndef TARVIC_PARALLEL_STDMUTEX_HPP
#define TARVIC_PARALLEL_STDMUTEX_HPP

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

			void lock() { mutex.lock(); }
			bool trylock() { return mutex.try_lock(); }
			void unlock() { mutex.unlock(); }
		};
	}
}
#endif
