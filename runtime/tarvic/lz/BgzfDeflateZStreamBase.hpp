/*
 * BgzfDeflateZStreamBase: the BGZF block compressor (libdeflate).
 *
 * BgzfDeflateZStreamBase(level): level -1 means 6, 1-9 are used as they are, 0 writes stored
 * (uncompressed) deflate blocks. Other levels throw a TarvicException.
 *
 * flush(in, out, fullflush) compresses the bytes [in.pa, in.pc) into complete BGZF blocks placed
 * from out.outbuf.begin() and returns what it produced. A non-empty input becomes one block, or
 * two blocks (first half, second half) when one block of at most 65536 bytes cannot hold it. An
 * empty input becomes the 28-byte end-of-file block. Everything is always taken (movesize 0) and
 * in.pc is set back to in.pa. No block written is larger than 65536 bytes.
 *
 * computeDeflateBound(level): the input buffer size to use for the level. For level 0 it is the
 * largest input that fits one stored block; for the others 65536.
 *
 * compressBlock(in, n, out) writes one complete block for n bytes at out (which must hold 65536
 * bytes) and returns its size, or 0 when n bytes do not fit one block.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEZSTREAMBASE_HPP
#define TARVIC_LZ_BGZFDEFLATEZSTREAMBASE_HPP

#include <tarvic/lz/BgzfDeflateInputBufferBase.hpp>
#include <tarvic/lz/BgzfDeflateOutputBufferBase.hpp>
#include <tarvic/lz/BgzfDeflateZStreamBaseFlushInfo.hpp>
#include <cstdint>

struct libdeflate_compressor;

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateZStreamBase
		{
			explicit BgzfDeflateZStreamBase(int level = -1);
			~BgzfDeflateZStreamBase();
			BgzfDeflateZStreamBase(BgzfDeflateZStreamBase const &) = delete;
			BgzfDeflateZStreamBase & operator=(BgzfDeflateZStreamBase const &) = delete;

			int getLevel() const { return level; }

			static uint64_t computeDeflateBound(int level);

			BgzfDeflateZStreamBaseFlushInfo flush(BgzfDeflateInputBufferBase & in, BgzfDeflateOutputBufferBase & out, bool fullflush);

			uint64_t compressBlock(uint8_t const * in, uint64_t n, uint8_t * out);

			private:
			int level;
			libdeflate_compressor * compressor;
		};
	}
}
#endif
