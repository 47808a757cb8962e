/*
 * BgzfInflateInfo: result of reading one block with BgzfInflate::readAndInfo: compressed size of
 * the block (0 when nothing was read), uncompressed bytes delivered (after range clipping),
 * whether the stream has ended, and the block's CRC-32 from its footer.
 */
#ifndef TARVIC_LZ_BGZFINFLATEINFO_HPP
#define TARVIC_LZ_BGZFINFLATEINFO_HPP

#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateInfo
		{
			uint64_t blocksize;
			uint64_t uncompressed;
			bool streameof;
			uint32_t crc;

			BgzfInflateInfo() : blocksize(0), uncompressed(0), streameof(false), crc(0) {}
			BgzfInflateInfo(uint64_t rblocksize, uint64_t runcompressed, bool rstreameof, uint32_t rcrc)
			: blocksize(rblocksize), uncompressed(runcompressed), streameof(rstreameof), crc(rcrc) {}
		};
	}
}
#endif
