/*
 * BamIndexMetaInfo: a temporary record of index generation: for one reference (-1: unplaced
 * records) the virtual offsets where its records start and end and its mapped and unmapped
 * record counts. Written as a memory image.
 */
#ifndef TARVIC_ALNIO_BAMINDEXMETAINFO_HPP
#define TARVIC_ALNIO_BAMINDEXMETAINFO_HPP

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct BamIndexMetaInfo
		{
			int64_t refid;
			uint64_t start;
			uint64_t end;
			uint64_t map;
			uint64_t unmap;

			BamIndexMetaInfo() : refid(-1), start(0), end(0), map(0), unmap(0) {}
			BamIndexMetaInfo(int64_t r, uint64_t s, uint64_t e, uint64_t m, uint64_t u)
			: refid(r), start(s), end(e), map(m), unmap(u) {}
		};
	}
}
#endif
