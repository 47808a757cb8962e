/*
 * BamIndexBinChunk: a temporary record of index generation: one chunk (a run of consecutive
 * records with the same reference and bin) as reference id, bin, start and end positions
 * (block offset, offset in block). Written as a memory image; orders by all six words.
 */
#ifndef TARVIC_ALNIO_BAMINDEXBINCHUNK_HPP
#define TARVIC_ALNIO_BAMINDEXBINCHUNK_HPP

#include <cstdint>
#include <tuple>

namespace tarvic
{
	namespace alnio
	{
		struct BamIndexBinChunk
		{
			uint64_t refid;
			uint64_t bin;
			uint64_t alcmpstart;
			uint64_t alstart;
			uint64_t alcmpend;
			uint64_t alend;

			BamIndexBinChunk() : refid(0), bin(0), alcmpstart(0), alstart(0), alcmpend(0), alend(0) {}
			BamIndexBinChunk(uint64_t r, uint64_t b, uint64_t cs, uint64_t s, uint64_t ce, uint64_t e)
			: refid(r), bin(b), alcmpstart(cs), alstart(s), alcmpend(ce), alend(e) {}

			uint64_t getStart() const { return (alcmpstart << 16) | alstart; }
			uint64_t getEnd() const { return (alcmpend << 16) | alend; }

			bool operator<(BamIndexBinChunk const & o) const
			{
				return std::tie(refid, bin, alcmpstart, alstart, alcmpend, alend) < std::tie(o.refid, o.bin, o.alcmpstart, o.alstart, o.alcmpend, o.alend);
			}
		};
	}
}
#endif
