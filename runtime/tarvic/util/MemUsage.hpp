/*
 * MemUsage: a snapshot of the process's memory use taken at construction (from
 * /proc/self/status: resident set, its peak, and virtual size, in kB) and the bytes held by
 * memory-accounted arrays. Printed as one text without line end, e.g.
 * "MemUsage(rss=12MB,peakrss=15MB,vm=80MB,arrays=3MB)". Fields the system does not provide are 0.
 */
#ifndef TARVIC_UTIL_MEMUSAGE_HPP
#define TARVIC_UTIL_MEMUSAGE_HPP

#include <cstdint>
#include <ostream>

namespace tarvic
{
	namespace util
	{
		struct MemUsage
		{
			uint64_t rsskb = 0;
			uint64_t peakrsskb = 0;
			uint64_t vmkb = 0;
			uint64_t arraybytes = 0;

			MemUsage();
		};

		std::ostream & operator<<(std::ostream & out, MemUsage const & M);
	}
}
#endif
