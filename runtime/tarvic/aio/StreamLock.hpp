/*
 * StreamLock: process-wide locks for the standard streams. cerrlock serialises lines written to
 * standard error by several threads: hold it (ScopeStdMutex) while writing one line. It is never
 * destroyed, so threads that outlive static destruction may still take it.
 */
#ifndef TARVIC_AIO_STREAMLOCK_HPP
#define TARVIC_AIO_STREAMLOCK_HPP

#include <tarvic/parallel/StdMutex.hpp>

namespace tarvic
{
	namespace aio
	{
		struct StreamLock
		{
			static tarvic::parallel::StdMutex & cerrlock;
		};
	}
}
#endif
