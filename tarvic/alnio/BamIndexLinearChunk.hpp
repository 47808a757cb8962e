/*
 * BamIndexLinearChunk: a temporary record of index generation: the first record touching a
 * 16384-base window of a reference (reference id, its position, its block offset and offset in
 * block, the window). Written as a memory image; orders by reference id, then window.
 */
#ifndef TARVIC_ALNIO_BAMINDEXLINEARCHUNK_HPP
#define TARVIC_ALNIO_BAMINDEXLINEARCHUNK_HPP

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct BamIndexLinearChunk
		{
			uint64_t refid;
			uint64_t pos;
			uint64_t alcmpstart;
			uint64_t alstart;
			int64_t chunkid;

			BamIndexLinearChunk() : refid(0), pos(0), alcmpstart(0), alstart(0), chunkid(-1) {}
			BamIndexLinearChunk(uint64_t r, uint64_t p, uint64_t cs, uint64_t s, int64_t c)
			: refid(r), pos(p), alcmpstart(cs), alstart(s), chunkid(c) {}

			uint64_t getOffset() const { return (alcmpstart << 16) | alstart; }

			bool operator<(BamIndexLinearChunk const & o) const
			{
				if (refid != o.refid)
					return refid < o.refid;
				return chunkid < o.chunkid;
			}
		};
	}
}
#endif
