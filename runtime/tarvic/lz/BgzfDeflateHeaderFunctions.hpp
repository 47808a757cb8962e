/*
 * BgzfDeflateHeaderFunctions: the BGZF block header template and block buffer sizes.
 *
 * setupHeader(p) writes the 18-byte header of a BGZF block at p: gzip magic, deflate, FEXTRA,
 * MTIME 0, XFL 0, OS 255, one BC subfield whose BSIZE (bytes 16-17) is left 0 for the compressor
 * to fill. getOutBufSizeTwo(level) is the size of a buffer holding two complete blocks of at most
 * 65536 bytes each. setBlockSize/setFooter complete a block in place.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEHEADERFUNCTIONS_HPP
#define TARVIC_LZ_BGZFDEFLATEHEADERFUNCTIONS_HPP

#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateHeaderFunctions
		{
			static constexpr uint64_t headersize = 18;
			static constexpr uint64_t footersize = 8;
			static constexpr uint64_t maxblocksize = 64 * 1024;

			static void setupHeader(uint8_t * p);
			static uint64_t getOutBufSizeTwo(int level);
			// bytes 16-17: total block size minus one
			static void setBlockSize(uint8_t * block, uint64_t blocksize);
			// CRC-32 and ISIZE, little-endian, at p
			static void setFooter(uint8_t * p, uint32_t crc, uint32_t isize);
		};
	}
}
#endif
