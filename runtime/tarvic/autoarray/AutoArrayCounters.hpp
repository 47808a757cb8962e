/*
 * Process-wide byte counters of all AutoArray instances: current use, peak use and the limit.
 * Changed only by atomic read-modify-write operations.
 */
#ifndef TARVIC_AUTOARRAY_AUTOARRAYCOUNTERS_HPP
#define TARVIC_AUTOARRAY_AUTOARRAYCOUNTERS_HPP

#include <atomic>
#include <cstdint>

namespace tarvic
{
	namespace autoarray
	{
		extern std::atomic<uint64_t> AutoArray_memusage;
		extern std::atomic<uint64_t> AutoArray_peakmemusage;
		// The limit; it starts at the largest value, so that it never refuses by default.
		extern std::atomic<uint64_t> AutoArray_maxmem;
	}
}
#endif
