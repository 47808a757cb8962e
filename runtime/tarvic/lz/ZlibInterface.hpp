/*
 * ZlibInterface: one zlib stream (z_stream) behind a small object, so that callers need not
 * include zlib.h (whose inflateInit/deflateInit macros would leak into every translation unit).
 *
 * The calls mirror zlib's own and return zlib's result codes unchanged; nothing here throws
 * except construction when memory is exhausted. eraseContext() clears the stream record and
 * sets the allocation functions and the opaque pointer to none. The owner must call the
 * matching z_inflateEnd()/z_deflateEnd() after a successful init; the destructor does it if
 * the owner did not.
 */
#ifndef TARVIC_LZ_ZLIBINTERFACE_HPP
#define TARVIC_LZ_ZLIBINTERFACE_HPP

#include <cstdint>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct ZlibInterface
		{
			typedef ZlibInterface this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			// zlib constants, repeated so that callers need not include zlib.h
			static int const z_ok;
			static int const z_stream_end;
			static int const z_need_dict;
			static int const z_errno;
			static int const z_stream_error;
			static int const z_data_error;
			static int const z_mem_error;
			static int const z_buf_error;
			static int const z_version_error;
			static int const z_no_flush;
			static int const z_sync_flush;
			static int const z_full_flush;
			static int const z_finish;
			static int const z_deflated;
			static int const z_default_strategy;

			static unique_ptr_type construct();

			ZlibInterface();
			~ZlibInterface();
			ZlibInterface(ZlibInterface const &) = delete;
			ZlibInterface & operator=(ZlibInterface const &) = delete;

			void eraseContext();

			void setNextIn(unsigned char const * p);
			void setAvailIn(uint64_t n);
			unsigned char const * getNextIn() const;
			uint64_t getAvailIn() const;
			void setNextOut(unsigned char * p);
			void setAvailOut(uint64_t n);
			unsigned char * getNextOut() const;
			uint64_t getAvailOut() const;
			uint64_t getTotalIn() const;
			uint64_t getTotalOut() const;

			int z_inflateInit();
			int z_inflateInit2(int windowbits);
			int z_inflate(int flush);
			int z_inflateReset();
			int z_inflateEnd();

			int z_deflateInit2(int level, int method, int windowbits, int memlevel, int strategy);
			int z_deflate(int flush);
			int z_deflateReset();
			int z_deflateEnd();
			uint64_t z_deflateBound(uint64_t n);

			// CRC-32 as zlib's crc32(): start with crc32(0, nullptr, 0)
			static uint32_t crc32(uint32_t crc, void const * data, uint64_t n);

			private:
			struct Impl;
			std::unique_ptr<Impl> impl;
		};
	}
}
#endif
