/*
 * Keeps one libdeflate decompressor per object, reused for each block, and turns any result other
 * than an exact fit of input and output sizes into an exception.
 */
#include <tarvic/lz/BgzfInflateZStreamBase.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <libdeflate.h>

namespace tarvic
{
	namespace lz
	{
		BgzfInflateZStreamBase::BgzfInflateZStreamBase() : decompressor(nullptr)
		{
			zinit();
		}

		BgzfInflateZStreamBase::~BgzfInflateZStreamBase()
		{
			if (decompressor)
				libdeflate_free_decompressor(decompressor);
		}

		void BgzfInflateZStreamBase::zinit()
		{
			// A repeated call keeps the decompressor already there instead of leaking it.
			if (decompressor)
				return;
			decompressor = libdeflate_alloc_decompressor();
			if (!decompressor)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflate::init() failed in inflateInit2" << std::endl;
				se.finish(false);
				throw se;
			}
		}

		void BgzfInflateZStreamBase::zdecompress(uint8_t const * in, uint64_t inlen, char * out, uint64_t outlen)
		{
			size_t actualin = 0;
			size_t actualout = 0;
			libdeflate_result const r = libdeflate_deflate_decompress_ex(decompressor, in, inlen, out, outlen, &actualin, &actualout);

			// With both count pointers given, libdeflate reports success even for a stream that
			// ends early. If inlen is 100 and the stream ends after 90 bytes, actualin is 90 and
			// the block is refused.
			if (r != LIBDEFLATE_SUCCESS || actualin != inlen || actualout != outlen)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateZStreamBase::zdecompress(): inflate failed" << std::endl;
				se.finish(false);
				throw se;
			}
		}

		uint32_t BgzfInflateZStreamBase::computeCrc(uint8_t const * data, uint64_t n)
		{
			return libdeflate_crc32(0, data, n);
		}
	}
}
