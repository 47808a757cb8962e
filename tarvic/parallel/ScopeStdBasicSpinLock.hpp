/*
 * ScopeStdBasicSpinLock: holds a StdBasicSpinLock for its scope. adopt false locks now; adopt
 * true takes over a lock the caller already holds. The destructor unlocks when held.
 */
#ifndef TARVIC_PARALLEL_SCOPESTDBASICSPINLOCK_HPP
#define TARVIC_PARALLEL_SCOPESTDBASICSPINLOCK_HPP

#include <tarvic/parallel/StdBasicSpinLock.hpp>

namespace tarvic
{
	namespace parallel
	{
		struct ScopeStdBasicSpinLock
		{
			StdBasicSpinLock & lock;
			bool locked;

			ScopeStdBasicSpinLock(StdBasicSpinLock & rlock, bool const adopt = false) : lock(rlock), locked(false)
			{
				if (!adopt)
					lock.lock();
				locked = true;
			}
			ScopeStdBasicSpinLock(ScopeStdBasicSpinLock const &) = delete;
			ScopeStdBasicSpinLock & operator=(ScopeStdBasicSpinLock const &) = delete;
			~ScopeStdBasicSpinLock()
			{
				if (locked)
					lock.unlock();
			}
		};
	}
}
#endif
