/*
 * Gives the counters constant initial values, so they are ready before any dynamic initialiser
 * runs.
 */
#include <tarvic/autoarray/AutoArrayCounters.hpp>
#include <limits>

std::atomic<uint64_t> tarvic::autoarray::AutoArray_memusage(0);
std::atomic<uint64_t> tarvic::autoarray::AutoArray_peakmemusage(0);
std::atomic<uint64_t> tarvic::autoarray::AutoArray_maxmem(std::numeric_limits<uint64_t>::max());
