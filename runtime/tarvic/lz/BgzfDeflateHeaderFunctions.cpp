/*
 * Writes the fixed parts of a BGZF block byte by byte, which keeps the little-endian layout
 * independent of the host. The header must be written before the block size, because the template
 * zeroes the two bytes that setBlockSize fills.
 */
#include <tarvic/lz/BgzfDeflateHeaderFunctions.hpp>

namespace tarvic
{
	namespace lz
	{
		void BgzfDeflateHeaderFunctions::setupHeader(uint8_t * p)
		{
			static uint8_t const header[headersize] = {
				0x1f, 0x8b, 0x08, 0x04, // magic, deflate, FEXTRA
				0x00, 0x00, 0x00, 0x00, // MTIME
				0x00, 0xff,             // XFL, OS unknown
				0x06, 0x00,             // XLEN
				0x42, 0x43, 0x02, 0x00, // BC, SLEN 2
				0x00, 0x00              // BSIZE, filled per block
			};
			for (uint64_t i = 0; i < headersize; ++i)
				p[i] = header[i];
		}

		uint64_t BgzfDeflateHeaderFunctions::getOutBufSizeTwo(int)
		{
			return 2 * maxblocksize;
		}

		void BgzfDeflateHeaderFunctions::setBlockSize(uint8_t * block, uint64_t blocksize)
		{
			// Storing the size minus one lets the largest block fit in 16 bits: 65536 becomes
			// 0xffff. The size must be at least 1.
			uint64_t const v = blocksize - 1;
			block[16] = static_cast<uint8_t>(v & 0xff);
			block[17] = static_cast<uint8_t>((v >> 8) & 0xff);
		}

		void BgzfDeflateHeaderFunctions::setFooter(uint8_t * p, uint32_t crc, uint32_t isize)
		{
			for (int i = 0; i < 4; ++i)
				p[i] = static_cast<uint8_t>((crc >> (8 * i)) & 0xff);
			for (int i = 0; i < 4; ++i)
				p[4 + i] = static_cast<uint8_t>((isize >> (8 * i)) & 0xff);
		}
	}
}
