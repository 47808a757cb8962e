/*
 * The worker loop: each round takes one package from the pool and runs it through its dispatcher,
 * with curpackage set under the mutex meanwhile. The loop has one exit, a getPackage() that
 * throws.
 */
#include <tarvic/parallel/SimpleThreadPoolThreadCallable.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <stdexcept>

void tarvic::parallel::SimpleThreadPoolThreadCallable::setCurrent(SimpleThreadWorkPackage * package)
{
	ScopeStdMutex slock(mutex);
	curpackage = package;
}

void tarvic::parallel::SimpleThreadPoolThreadCallable::run()
{
	pool.notifyThreadStart();

	for (;;)
	{
		SimpleThreadWorkPackage * package = nullptr;
		try
		{
			package = pool.getPackage();
		}
		catch (std::exception const &)
		{
			// the package heap is closed: the pool was terminated or is in panic mode
			return;
		}

		try
		{
			setCurrent(package);
			SimpleThreadWorkPackageDispatcher * dispatcher = pool.getDispatcher(package);
			dispatcher->dispatch(package, pool);
			setCurrent(nullptr);
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			// Cleared before the panic is reported. panic() closes the heap, so the next round's
			// getPackage() throws and ends this worker.
			setCurrent(nullptr);
			pool.panic(ex);
		}
		catch (std::exception const & ex)
		{
			setCurrent(nullptr);
			pool.panic(ex);
		}
		catch (...)
		{
			setCurrent(nullptr);
			pool.panic(std::runtime_error("[E] unknown exceptin caught in SimpleThreadPoolThread::run"));
		}
	}
}
