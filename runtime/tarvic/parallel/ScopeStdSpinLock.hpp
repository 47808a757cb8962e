/*
 * ScopeStdSpinLock: holds a StdSpinLock for its scope. The constructor locks (or, with adopt
 * true, takes over a lock the caller already holds); the destructor unlocks when still held.
 */
#ifndef TARVIC_PARALLEL_SCOPESTDSPINLOCK_HPP
#define TARVIC_PARALLEL_SCOPESTDSPINLOCK_HPP

#include <tarvic/parallel/StdSpinLock.hpp>

namespace tarvic
{
	namespace parallel
	{
		struct ScopeStdSpinLock
		{
			StdSpinLock & spinlock;
			bool locked;

			ScopeStdSpinLock(StdSpinLock & rspinlock, bool adopt = false) : spinlock(rspinlock), locked(false)
			{
				if (!adopt)
					spinlock.lock();
				locked = true;
			}
			ScopeStdSpinLock(ScopeStdSpinLock const &) = delete;
			ScopeStdSpinLock & operator=(ScopeStdSpinLock const &) = delete;
			~ScopeStdSpinLock() { unlock(); }

			void unlock()
			{
				if (locked)
				{
					locked = false;
					spinlock.unlock();
				}
			}
		};
	}
}
#endif
