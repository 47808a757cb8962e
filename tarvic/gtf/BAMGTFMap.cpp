/*
 * Looks up each header reference name in the annotation's name list and records a hit in both
 * directions; unmatched entries keep their initial -1.
 */
#include <tarvic/gtf/BAMGTFMap.hpp>
#include <tarvic/util/FatalAssert.hpp>

#include <algorithm>
#include <string>

tarvic::gtf::BAMGTFMap::BAMGTFMap(tarvic::alnio::BamHeader const & header, GTFData const & gtf)
: bamtogtf(header.getNumRef(), -1), gtftobam(gtf.Vchr.size(), -1)
{
	std::vector<std::string> const & V = gtf.Vchr;
	for (uint64_t i = 0; i < header.getNumRef(); ++i)
	{
		std::string const name = header.getRefIDName(static_cast<int64_t>(i));
		// The binary search needs Vchr in ascending order; otherwise names could be missed.
		auto const range = std::equal_range(V.begin(), V.end(), name);
		// Vchr holds every name once
		TARVIC_FATAL_ASSERT(range.second - range.first <= 1);
		if (range.first != range.second)
		{
			int64_t const g = range.first - V.begin();
			bamtogtf[i] = g;
			gtftobam[g] = static_cast<int64_t>(i);
		}
	}
}
