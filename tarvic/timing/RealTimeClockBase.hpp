/*
 * RealTimeClockBase: the compact time text of progress lines.
 *
 * formatTime(t), t in seconds: days, then hours, minutes and seconds (each of two digits with
 * a leading zero) as far as they are needed, each followed by ':', then up to 8 digits of the
 * fraction (0 when it has none). 3725.5 gives "01:02:05:5", 65 gives "01:05:0", 0.25 gives "25",
 * 90061 gives "1:01:01:01:0". A negative t is taken as 0.
 */
#ifndef TARVIC_TIMING_REALTIMECLOCKBASE_HPP
#define TARVIC_TIMING_REALTIMECLOCKBASE_HPP

#include <string>

namespace tarvic
{
	namespace timing
	{
		struct RealTimeClockBase
		{
			virtual ~RealTimeClockBase() {}

			static std::string formatTime(double t);
		};
	}
}
#endif
