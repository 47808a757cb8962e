/*
 * BamIndexBin: one bin of a BAI/CSI index: its number and its chunks, each a pair of BGZF
 * virtual offsets [begin, end), kept in file order. Bins order by their number.
 */
#ifndef TARVIC_ALNIO_BAMINDEXBIN_HPP
#define TARVIC_ALNIO_BAMINDEXBIN_HPP

#include <cstdint>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamIndexBin
		{
			typedef std::pair<uint64_t, uint64_t> chunk_type;

			uint32_t bin;
			std::vector<chunk_type> chunks;

			BamIndexBin() : bin(0), chunks() {}
			explicit BamIndexBin(uint32_t const rbin) : bin(rbin), chunks() {}

			bool operator<(BamIndexBin const & o) const { return bin < o.bin; }
		};
	}
}
#endif
