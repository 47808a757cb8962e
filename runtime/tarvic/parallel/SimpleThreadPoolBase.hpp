/*
 * SimpleThreadPoolBase: what every thread pool offers to code that only holds the base:
 * isInPanicMode(). globalPanicCount counts the pools of the process that are in panic mode
 * (a pool adds 1 when it enters panic mode and removes it when it is destroyed); it is kept
 * for diagnostics only.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADPOOLBASE_HPP
#define TARVIC_PARALLEL_SIMPLETHREADPOOLBASE_HPP

#include <atomic>
#include <cstdint>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadPoolBase
		{
			static std::atomic<uint64_t> globalPanicCount;

			virtual ~SimpleThreadPoolBase() {}
			virtual bool isInPanicMode() = 0;
		};
	}
}
#endif
