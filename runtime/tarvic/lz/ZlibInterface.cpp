/*
 * Keeps a zlib stream record behind forwarding calls and remembers in a mode field which end call
 * is still owed. A caller runs an init call, points the stream at input and output, repeats the
 * inflate or deflate call and reads back the advanced pointers and remaining counts. A successful
 * init sets the mode, an explicit end call clears it, and the destructor releases what is left.
 * The CRC function is static and touches no stream.
 */
#include <tarvic/lz/ZlibInterface.hpp>

#include <zlib.h>
#include <cstring>
#include <limits>

namespace tarvic
{
	namespace lz
	{
		int const ZlibInterface::z_ok = Z_OK;
		int const ZlibInterface::z_stream_end = Z_STREAM_END;
		int const ZlibInterface::z_need_dict = Z_NEED_DICT;
		int const ZlibInterface::z_errno = Z_ERRNO;
		int const ZlibInterface::z_stream_error = Z_STREAM_ERROR;
		int const ZlibInterface::z_data_error = Z_DATA_ERROR;
		int const ZlibInterface::z_mem_error = Z_MEM_ERROR;
		int const ZlibInterface::z_buf_error = Z_BUF_ERROR;
		int const ZlibInterface::z_version_error = Z_VERSION_ERROR;
		int const ZlibInterface::z_no_flush = Z_NO_FLUSH;
		int const ZlibInterface::z_sync_flush = Z_SYNC_FLUSH;
		int const ZlibInterface::z_full_flush = Z_FULL_FLUSH;
		int const ZlibInterface::z_finish = Z_FINISH;
		int const ZlibInterface::z_deflated = Z_DEFLATED;
		int const ZlibInterface::z_default_strategy = Z_DEFAULT_STRATEGY;

		struct ZlibInterface::Impl
		{
			z_stream strm;
			// 0 = nothing set up, 1 = inflate, 2 = deflate
			int mode = 0;
		};

		ZlibInterface::unique_ptr_type ZlibInterface::construct()
		{
			return unique_ptr_type(new ZlibInterface);
		}

		// Only mode has an initialiser in Impl, so the stream record starts out indeterminate. It
		// must be cleared before an init call reads its allocator fields, where null selects
		// zlib's default allocation.
		ZlibInterface::ZlibInterface() : impl(new Impl)
		{
			eraseContext();
		}

		ZlibInterface::~ZlibInterface()
		{
			if (impl->mode == 1)
				inflateEnd(&impl->strm);
			else if (impl->mode == 2)
				deflateEnd(&impl->strm);
		}

		// Leaves mode alone and drops zlib's internal state pointer without freeing it, so it
		// belongs before an init or after an end call, not in between.
		void ZlibInterface::eraseContext()
		{
			std::memset(&impl->strm, 0, sizeof(impl->strm));
			impl->strm.zalloc = Z_NULL;
			impl->strm.zfree = Z_NULL;
			impl->strm.opaque = Z_NULL;
			impl->strm.next_in = Z_NULL;
			impl->strm.avail_in = 0;
		}

		void ZlibInterface::setNextIn(unsigned char const * p) { impl->strm.next_in = const_cast<unsigned char *>(p); }
		// zlib counts in uInt, so n must fit that type; longer input has to be fed in pieces. The
		// same holds for setAvailOut().
		void ZlibInterface::setAvailIn(uint64_t n) { impl->strm.avail_in = static_cast<uInt>(n); }
		unsigned char const * ZlibInterface::getNextIn() const { return impl->strm.next_in; }
		uint64_t ZlibInterface::getAvailIn() const { return impl->strm.avail_in; }
		void ZlibInterface::setNextOut(unsigned char * p) { impl->strm.next_out = p; }
		void ZlibInterface::setAvailOut(uint64_t n) { impl->strm.avail_out = static_cast<uInt>(n); }
		unsigned char * ZlibInterface::getNextOut() const { return impl->strm.next_out; }
		uint64_t ZlibInterface::getAvailOut() const { return impl->strm.avail_out; }
		uint64_t ZlibInterface::getTotalIn() const { return impl->strm.total_in; }
		uint64_t ZlibInterface::getTotalOut() const { return impl->strm.total_out; }

		int ZlibInterface::z_inflateInit()
		{
			int const r = inflateInit(&impl->strm);
			if (r == Z_OK)
				impl->mode = 1;
			return r;
		}
		int ZlibInterface::z_inflateInit2(int windowbits)
		{
			int const r = inflateInit2(&impl->strm, windowbits);
			if (r == Z_OK)
				impl->mode = 1;
			return r;
		}
		int ZlibInterface::z_inflate(int flush) { return inflate(&impl->strm, flush); }
		int ZlibInterface::z_inflateReset() { return inflateReset(&impl->strm); }
		int ZlibInterface::z_inflateEnd()
		{
			// With the mode cleared, the destructor does not end the same stream a second time.
			impl->mode = 0;
			return inflateEnd(&impl->strm);
		}

		int ZlibInterface::z_deflateInit2(int level, int method, int windowbits, int memlevel, int strategy)
		{
			int const r = deflateInit2(&impl->strm, level, method, windowbits, memlevel, strategy);
			if (r == Z_OK)
				impl->mode = 2;
			return r;
		}
		int ZlibInterface::z_deflate(int flush) { return deflate(&impl->strm, flush); }
		int ZlibInterface::z_deflateReset() { return deflateReset(&impl->strm); }
		int ZlibInterface::z_deflateEnd()
		{
			impl->mode = 0;
			return deflateEnd(&impl->strm);
		}
		uint64_t ZlibInterface::z_deflateBound(uint64_t n) { return deflateBound(&impl->strm, static_cast<uLong>(n)); }

		uint32_t ZlibInterface::crc32(uint32_t crc, void const * data, uint64_t n)
		{
			unsigned char const * p = static_cast<unsigned char const *>(data);
			uLong c = crc;
			// For a null pointer zlib returns the starting CRC, 0, whatever crc and n are.
			if (!p)
				return static_cast<uint32_t>(::crc32(c, Z_NULL, 0));
			while (n)
			{
				// A long buffer is taken in pieces with c carried from one to the next. With a
				// 32-bit uInt, n = 2^32 + 4 gives a piece of 4294967295 bytes and then one of 5.
				uInt const k = static_cast<uInt>(n > std::numeric_limits<uInt>::max() ? std::numeric_limits<uInt>::max() : n);
				c = ::crc32(c, p, k);
				p += k;
				n -= k;
			}
			return static_cast<uint32_t>(c);
		}
	}
}
