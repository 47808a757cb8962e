/*
 * BgzfDeflateOutputBufferBase: the output buffer of a BGZF compression unit, large enough for two
 * complete compressed blocks one after the other (BgzfDeflateHeaderFunctions::getOutBufSizeTwo).
 * The block header template is written at its start on construction.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEOUTPUTBUFFERBASE_HPP
#define TARVIC_LZ_BGZFDEFLATEOUTPUTBUFFERBASE_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/BgzfDeflateHeaderFunctions.hpp>
#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateOutputBufferBase
		{
			tarvic::autoarray::AutoArray<uint8_t> outbuf;

			explicit BgzfDeflateOutputBufferBase(int const level)
			: outbuf(BgzfDeflateHeaderFunctions::getOutBufSizeTwo(level), false)
			{
				BgzfDeflateHeaderFunctions::setupHeader(outbuf.begin());
			}

			BgzfDeflateOutputBufferBase(BgzfDeflateOutputBufferBase const &) = delete;
			BgzfDeflateOutputBufferBase & operator=(BgzfDeflateOutputBufferBase const &) = delete;
		};
	}
}
#endif
