/*
 * Passes buffers to libsnappy and turns a false result from a decompression into an exception. The
 * length query instead hands the false back, so a caller can size a raw output buffer before
 * decompressing.
 */
#include <tarvic/lz/SnappyCompress.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <snappy.h>

namespace tarvic
{
	namespace lz
	{
		uint64_t SnappyCompress::compress(char const * in, uint64_t n, std::string & out)
		{
			out.clear();
			return ::snappy::Compress(in, n, &out);
		}

		void SnappyCompress::uncompress(char const * in, uint64_t n, std::string & out)
		{
			out.clear();
			if (!::snappy::Uncompress(in, n, &out))
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "SnappyCompress::uncompress(): invalid snappy data" << std::endl;
				se.finish();
				throw se;
			}
		}

		void SnappyCompress::uncompress(::snappy::Source * source, char * out)
		{
			// RawUncompress is told no capacity for out, so the buffer has to be large enough
			// before this call.
			if (!::snappy::RawUncompress(source, out))
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "SnappyCompress::uncompress(): invalid snappy data" << std::endl;
				se.finish();
				throw se;
			}
		}

		bool SnappyCompress::getUncompressedLength(char const * in, uint64_t n, uint64_t & len)
		{
			size_t l = 0;
			if (!::snappy::GetUncompressedLength(in, n, &l))
				return false;
			len = l;
			return true;
		}
	}
}
