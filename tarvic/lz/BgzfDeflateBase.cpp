/*
 * Sets up the buffers of one compression unit and runs its compressor over them, keeping the
 * result of the latest flush next to the data it describes.
 */
#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/lz/BgzfConstants.hpp>

namespace tarvic
{
	namespace lz
	{
		// An explicit size wins even at level 0; the level matters only when bufsize is 0 or
		// negative.
		uint64_t BgzfDeflateBase::computeBufferSize(int level, int64_t bufsize)
		{
			if (bufsize >= 1)
				return static_cast<uint64_t>(bufsize);
			else if (level == 0)
				return BgzfDeflateZStreamBase::computeDeflateBound(0);
			else
				return BgzfConstants::getBgzfMaxBlockSize();
		}

		BgzfDeflateBase::BgzfDeflateBase(int level, bool fullflush, int64_t bufsize)
		: BgzfDeflateZStreamBase(level), outbuf(level), inbuf(computeBufferSize(level, bufsize)),
		  flushmode(fullflush), objectid(0), blockid(0), compsize(0), pcsize(0), flushinfo()
		{
		}

		BgzfDeflateZStreamBaseFlushInfo BgzfDeflateBase::flush(bool fullflush)
		{
			pcsize = inbuf.pc - inbuf.pa;
			// The copy kept here is the one on which BgzfDeflate calls moveUncompressedRest()
			// after writing the blocks.
			flushinfo = BgzfDeflateZStreamBase::flush(inbuf, outbuf, fullflush);
			return flushinfo;
		}

		std::string BgzfDeflateBase::getEOFBlock()
		{
			static unsigned char const eof[28] = {
				0x1f, 0x8b, 0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x06, 0x00, 0x42, 0x43,
				0x02, 0x00, 0x1b, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
			};
			// The length is passed explicitly because the block contains zero bytes: built from
			// the pointer alone, the string would end after 4 bytes.
			return std::string(reinterpret_cast<char const *>(&eof[0]), sizeof(eof));
		}
	}
}
