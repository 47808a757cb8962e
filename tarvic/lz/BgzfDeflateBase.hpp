/*
 * BgzfDeflateBase: one BGZF compression unit: the compressor for a level, an input buffer of at
 * most one block and an output buffer for two compressed blocks. Used by the serial writer
 * BgzfDeflate and by the parallel writer.
 *
 * BgzfDeflateBase(level, fullflush, bufsize): bufsize >= 1 is the input buffer size (at most
 * 65536); bufsize <= 0 selects 65536, or computeDeflateBound(0) for level 0.
 * flush(fullflush) compresses the buffered bytes [pa, pc) (recording their count in pcsize) and
 * returns and keeps the flush info; the blocks are then at the start of outbuf.
 * getEOFBlock() is the 28-byte BGZF end-of-file block.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEBASE_HPP
#define TARVIC_LZ_BGZFDEFLATEBASE_HPP

#include <tarvic/lz/BgzfDeflateZStreamBase.hpp>
#include <tarvic/lz/BgzfDeflateInputBufferBase.hpp>
#include <tarvic/lz/BgzfDeflateOutputBufferBase.hpp>
#include <tarvic/lz/BgzfDeflateZStreamBaseFlushInfo.hpp>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateBase : public BgzfDeflateZStreamBase
		{
			typedef BgzfDeflateBase this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			BgzfDeflateOutputBufferBase outbuf;
			BgzfDeflateInputBufferBase inbuf;
			bool flushmode;
			uint64_t objectid;
			uint64_t blockid;
			uint64_t compsize;
			uint64_t pcsize;
			BgzfDeflateZStreamBaseFlushInfo flushinfo;

			static uint64_t computeBufferSize(int level, int64_t bufsize);

			BgzfDeflateBase(int level = -1, bool fullflush = false, int64_t bufsize = -1);

			BgzfDeflateZStreamBaseFlushInfo flush(bool fullflush);

			static std::string getEOFBlock();
		};
	}
}
#endif
