/*
 * BgzfConstants: the three fixed sizes of the BGZF format (SAM/BAM specification).
 * getBgzfMaxBlockSize(): largest uncompressed size of a block and size of every block buffer;
 * getBgzfHeaderSize(): bytes of a block header with its BC extra field; getBgzfFooterSize():
 * CRC-32 and ISIZE at the end of a block.
 */
#ifndef TARVIC_LZ_BGZFCONSTANTS_HPP
#define TARVIC_LZ_BGZFCONSTANTS_HPP

#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		struct BgzfConstants
		{
			static constexpr uint64_t getBgzfMaxBlockSize() { return 64 * 1024; }
			static constexpr uint64_t getBgzfHeaderSize() { return 18; }
			static constexpr uint64_t getBgzfFooterSize() { return 8; }
		};
	}
}
#endif
