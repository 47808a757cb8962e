/*
 * SimpleThreadPoolInterfaceEnqueTermInterface: what a dispatcher may do with its pool:
 * enque(package) queues a further package (not owned), terminate() closes the pool.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADPOOLINTERFACEENQUETERMINTERFACE_HPP
#define TARVIC_PARALLEL_SIMPLETHREADPOOLINTERFACEENQUETERMINTERFACE_HPP

#include <tarvic/parallel/SimpleThreadWorkPackage.hpp>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadPoolInterfaceEnqueTermInterface
		{
			virtual ~SimpleThreadPoolInterfaceEnqueTermInterface() {}
			virtual void enque(SimpleThreadWorkPackage * package) = 0;
			virtual void terminate() = 0;
		};
	}
}
#endif
