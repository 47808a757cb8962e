/*
 * BgzfInflateHeaderBase: reads and checks the 18-byte header of one BGZF block.
 * readHeader(in) returns the payload size (block size - 26), or 0 when the stream yielded no byte
 * at all; it throws a TarvicException for a cut or invalid header.
 */
#ifndef TARVIC_LZ_BGZFINFLATEHEADERBASE_HPP
#define TARVIC_LZ_BGZFINFLATEHEADERBASE_HPP

#include <tarvic/lz/BgzfConstants.hpp>
#include <cstdint>
#include <istream>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateHeaderBase
		{
			uint8_t header[BgzfConstants::getBgzfHeaderSize()];

			BgzfInflateHeaderBase() : header() {}

			uint64_t readHeader(std::istream & in);
		};
	}
}
#endif
