/*
 * ScopeStdMutex: holds a StdMutex for its scope. The constructor locks (or, with adopt true,
 * takes over a lock the caller already holds); the destructor unlocks when still held.
 * unlock() may end the hold early.
 */
#ifndef TARVIC_PARALLEL_SCOPESTDMUTEX_HPP
#define TARVIC_PARALLEL_SCOPESTDMUTEX_HPP

#include <tarvic/parallel/StdMutex.hpp>

namespace tarvic
{
	namespace parallel
	{
		struct ScopeStdMutex
		{
			StdMutex & mutex;
			bool locked;

			ScopeStdMutex(StdMutex & rmutex, bool adopt = false) : mutex(rmutex), locked(false)
			{
				if (!adopt)
					mutex.lock();
				locked = true;
			}
			ScopeStdMutex(ScopeStdMutex const &) = delete;
			ScopeStdMutex & operator=(ScopeStdMutex const &) = delete;
			~ScopeStdMutex() { unlock(); }

			void unlock()
			{
				if (locked)
				{
					locked = false;
					mutex.unlock();
				}
			}
		};
	}
}
#endif
