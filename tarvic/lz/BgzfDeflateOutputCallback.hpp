/*
 * BgzfDeflateOutputCallback: told about every block a BGZF writer writes, in file order, the
 * end-of-file block included (then uncompressed is null and its size 0). The pointers are valid
 * for the call only. An exception thrown by a callback passes out of the writer call.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEOUTPUTCALLBACK_HPP
#define TARVIC_LZ_BGZFDEFLATEOUTPUTCALLBACK_HPP

#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateOutputCallback
		{
			virtual ~BgzfDeflateOutputCallback() {}
			virtual void operator()(uint8_t const * uncompressed, uint64_t uncompressedsize, uint8_t const * compressed, uint64_t compressedsize) = 0;
		};
	}
}
#endif
