/*
 * RealTimeClock: a wall-clock stopwatch.
 *
 * RealTimeClock(start): starts at once when start is true. start(): remember now.
 * getElapsedSeconds(): seconds since the last start().
 */
#ifndef TARVIC_TIMING_REALTIMECLOCK_HPP
#define TARVIC_TIMING_REALTIMECLOCK_HPP

#include <tarvic/timing/RealTimeClockBase.hpp>

#include <chrono>

namespace tarvic
{
	namespace timing
	{
		struct RealTimeClock : public RealTimeClockBase
		{
			private:
			std::chrono::system_clock::time_point startTime;

			public:
			explicit RealTimeClock(bool const rstart = false) : startTime(std::chrono::system_clock::now())
			{
				if (rstart)
					start();
			}

			void start() { startTime = std::chrono::system_clock::now(); }

			double getElapsedSeconds() const
			{
				std::chrono::duration<double> const d = std::chrono::system_clock::now() - startTime;
				return d.count();
			}
		};
	}
}
#endif
