/*
 * Scans /proc/self/status for three labelled lines and combines them with the array byte counter.
 */
#include <tarvic/util/MemUsage.hpp>
#include <tarvic/autoarray/AutoArrayCounters.hpp>
#include <cstdio>
#include <cstring>

tarvic::util::MemUsage::MemUsage()
: arraybytes(tarvic::autoarray::AutoArray_memusage.load())
{
	FILE * f = std::fopen("/proc/self/status", "r");
	// The kB fields then keep their initial 0, while arraybytes is already set.
	if (!f)
		return;
	char line[256];
	while (std::fgets(line, sizeof(line), f))
	{
		unsigned long long v = 0;
		if (std::sscanf(line, "VmRSS: %llu", &v) == 1)
			rsskb = v;
		else if (std::sscanf(line, "VmHWM: %llu", &v) == 1)
			peakrsskb = v;
		else if (std::sscanf(line, "VmSize: %llu", &v) == 1)
			vmkb = v;
	}
	std::fclose(f);
}

std::ostream & tarvic::util::operator<<(std::ostream & out, MemUsage const & M)
{
	// Shifting kB by 10 and bytes by 20 both give whole MB, rounded down: 2047 kB prints as 1MB.
	return out << "MemUsage(rss=" << (M.rsskb >> 10) << "MB,peakrss=" << (M.peakrsskb >> 10) << "MB,vm=" << (M.vmkb >> 10)
		<< "MB,arrays=" << (M.arraybytes >> 20) << "MB)";
}
