/*
 * SimpleThreadWorkPackageDispatcher: runs the packages registered under its dispatcher id, on a
 * pool worker. dispatch() may enqueue further packages through the pool interface it gets; an
 * exception it throws puts the pool into panic mode (the first one is kept for join()).
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADWORKPACKAGEDISPATCHER_HPP
#define TARVIC_PARALLEL_SIMPLETHREADWORKPACKAGEDISPATCHER_HPP

#include <tarvic/parallel/SimpleThreadPoolInterfaceEnqueTermInterface.hpp>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadWorkPackageDispatcher
		{
			virtual ~SimpleThreadWorkPackageDispatcher() {}
			virtual void dispatch(SimpleThreadWorkPackage * package, SimpleThreadPoolInterfaceEnqueTermInterface & pool) = 0;
		};
	}
}
#endif
