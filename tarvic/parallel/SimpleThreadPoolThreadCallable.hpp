/*
 * SimpleThreadPoolThreadCallable: the body of a pool worker. It announces its start, then takes
 * packages and hands each to its dispatcher until the pool is closed. A dispatcher's error is
 * passed to the pool's panic() (which closes the pool); the worker then ends quietly.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADPOOLTHREADCALLABLE_HPP
#define TARVIC_PARALLEL_SIMPLETHREADPOOLTHREADCALLABLE_HPP

#include <tarvic/parallel/SimpleThreadPoolInterface.hpp>
#include <tarvic/parallel/StdMutex.hpp>
#include <tarvic/parallel/StdThreadCallable.hpp>
#include <cstdint>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadPoolThreadCallable : public StdThreadCallable
		{
			SimpleThreadPoolInterface & pool;
			StdMutex mutex;
			SimpleThreadWorkPackage * curpackage;
			uint64_t threadid;

			SimpleThreadPoolThreadCallable(SimpleThreadPoolInterface & rpool, uint64_t const rthreadid)
			: pool(rpool), mutex(), curpackage(nullptr), threadid(rthreadid) {}

			void run() override;

			private:
			void setCurrent(SimpleThreadWorkPackage * package);
		};
	}
}
#endif
