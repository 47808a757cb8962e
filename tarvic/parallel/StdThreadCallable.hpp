/*
 * StdThreadCallable: the body of a thread started through StdThread. run() does the work; an
 * exception it throws is caught by StdThread and never leaves the thread.
 */
#ifndef TARVIC_PARALLEL_STDTHREADCALLABLE_HPP
#define TARVIC_PARALLEL_STDTHREADCALLABLE_HPP

namespace tarvic
{
	namespace parallel
	{
		struct StdThreadCallable
		{
			virtual ~StdThreadCallable() {}
			virtual void run() = 0;
		};
	}
}
#endif
