/*
 * BgzfDeflateInputBufferBase: the uncompressed input buffer of a BGZF compression unit.
 * inbuf holds bufsize bytes (at most one BGZF block, asserted); pa is its start, pc the next free
 * byte and pe its end. Empty at construction (pc == pa).
 */
#ifndef TARVIC_LZ_BGZFDEFLATEINPUTBUFFERBASE_HPP
#define TARVIC_LZ_BGZFDEFLATEINPUTBUFFERBASE_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateInputBufferBase
		{
			tarvic::autoarray::AutoArray<uint8_t> inbuf;
			uint8_t * const pa;
			uint8_t * pc;
			uint8_t * const pe;

			explicit BgzfDeflateInputBufferBase(uint64_t const bufsize)
			: inbuf(bufsize, false), pa(inbuf.begin()), pc(pa), pe(pa + inbuf.size())
			{
				TARVIC_FATAL_ASSERT(bufsize <= BgzfConstants::getBgzfMaxBlockSize());
			}

			BgzfDeflateInputBufferBase(BgzfDeflateInputBufferBase const &) = delete;
			BgzfDeflateInputBufferBase & operator=(BgzfDeflateInputBufferBase const &) = delete;
		};
	}
}
#endif
