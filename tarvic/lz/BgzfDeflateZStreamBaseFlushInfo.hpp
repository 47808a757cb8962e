/*
 * BgzfDeflateZStreamBaseFlushInfo: what compressing one input buffer produced.
 * blocks is 0, 1 or 2; block 1 covers the first block_a_u uncompressed bytes of the input and the
 * first block_a_c bytes of the output buffer, block 2 follows it in both. movesize uncompressed
 * bytes at moveto/movefrom were not taken into the blocks; moveUncompressedRest() moves them to
 * the front and returns the position just after them.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEZSTREAMBASEFLUSHINFO_HPP
#define TARVIC_LZ_BGZFDEFLATEZSTREAMBASEFLUSHINFO_HPP

#include <cstdint>
#include <cstring>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateZStreamBaseFlushInfo
		{
			uint32_t blocks = 0;
			uint32_t block_a_u = 0;
			uint32_t block_a_c = 0;
			uint32_t block_b_u = 0;
			uint32_t block_b_c = 0;
			uint8_t * moveto = nullptr;
			uint8_t * movefrom = nullptr;
			uint64_t movesize = 0;

			BgzfDeflateZStreamBaseFlushInfo() = default;
			BgzfDeflateZStreamBaseFlushInfo(BgzfDeflateZStreamBaseFlushInfo const &) = default;
			BgzfDeflateZStreamBaseFlushInfo & operator=(BgzfDeflateZStreamBaseFlushInfo const &) = default;

			uint64_t getCompressedSize() const
			{
				if (blocks == 0)
					return 0;
				else if (blocks == 1)
					return block_a_c;
				else
					return static_cast<uint64_t>(block_a_c) + block_b_c;
			}

			uint8_t * moveUncompressedRest()
			{
				if (movesize)
					std::memmove(moveto, movefrom, movesize);
				return moveto + movesize;
			}
		};
	}
}
#endif
