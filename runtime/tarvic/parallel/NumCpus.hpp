/*
 * NumCpus: getNumLogicalProcessors() is the number of logical processors as the standard thread
 * library reports it (std::thread::hardware_concurrency), 0 when the platform cannot tell.
 */
#ifndef TARVIC_PARALLEL_NUMCPUS_HPP
#define TARVIC_PARALLEL_NUMCPUS_HPP

#include <cstdint>
#include <thread>

namespace tarvic
{
	namespace parallel
	{
		struct NumCpus
		{
			static uint32_t getNumLogicalProcessors()
			{
				return static_cast<uint32_t>(std::thread::hardware_concurrency());
			}
		};
	}
}
#endif
