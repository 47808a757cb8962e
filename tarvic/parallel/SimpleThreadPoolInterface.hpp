/*
 * SimpleThreadPoolInterface: the operations of a pool that its workers use, beyond enque and
 * terminate: notifyThreadStart(), registerDispatcher(), panic() with the error that ends the
 * pool, isInPanicMode(), getPackage() (blocks; std::runtime_error "Heap is terminated" once the
 * pool is closed) and getDispatcher(package).
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADPOOLINTERFACE_HPP
#define TARVIC_PARALLEL_SIMPLETHREADPOOLINTERFACE_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/parallel/SimpleThreadPoolInterfaceEnqueTermInterface.hpp>
#include <tarvic/parallel/SimpleThreadWorkPackageDispatcher.hpp>
#include <cstdint>
#include <exception>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadPoolInterface : public SimpleThreadPoolInterfaceEnqueTermInterface
		{
			virtual ~SimpleThreadPoolInterface() {}
			virtual void enque(SimpleThreadWorkPackage * package) = 0;
			virtual void terminate() = 0;
			virtual void notifyThreadStart() = 0;
			virtual void registerDispatcher(uint64_t const id, SimpleThreadWorkPackageDispatcher * dispatcher) = 0;
			virtual void panic(std::exception const & ex) = 0;
			virtual void panic(tarvic::exception::TarvicException const & ex) = 0;
			virtual bool isInPanicMode() = 0;
			virtual SimpleThreadWorkPackage * getPackage() = 0;
			virtual SimpleThreadWorkPackageDispatcher * getDispatcher(SimpleThreadWorkPackage * package) = 0;
		};
	}
}
#endif
