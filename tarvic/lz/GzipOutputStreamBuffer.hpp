/*
 * GzipOutputStreamBuffer: std::streambuf writing one gzip member (RFC 1952) to out (not owned).
 *
 * Construction writes the 10-byte header and sets up raw deflate at the level (zlib levels,
 * -1 default). sync() (a flush of the stream) compresses what is pending and makes a full flush
 * point, then flushes out. doTerminate() ends the member (final deflate data, CRC-32, length),
 * flushes out and returns the compressed bytes written in total; it runs once, writing after it
 * is an error. Every failure, including a failed output stream, is a TarvicException.
 * The destructor ends the member unless it runs while an exception unwinds (then the member is
 * left without its trailer, so the file does not look complete); it never throws. Call
 * doTerminate() to finish a file and learn of errors.
 */
#ifndef TARVIC_LZ_GZIPOUTPUTSTREAMBUFFER_HPP
#define TARVIC_LZ_GZIPOUTPUTSTREAMBUFFER_HPP

#include <tarvic/lz/ZlibInterface.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <cstdint>
#include <ostream>
#include <streambuf>

namespace tarvic
{
	namespace lz
	{
		struct GzipOutputStreamBuffer : public std::streambuf
		{
			std::ostream & out;
			uint64_t const buffersize;
			tarvic::autoarray::AutoArray<char> inbuffer;
			tarvic::autoarray::AutoArray<char> outbuffer;
			ZlibInterface::unique_ptr_type zstream;
			uint32_t crc;
			uint32_t uncompsize;
			uint64_t compsize;
			bool terminated;
			int const uncaught;

			GzipOutputStreamBuffer(std::ostream & out, uint64_t buffersize, int level);
			~GzipOutputStreamBuffer();

			void init(int level);
			void doSync();
			void doFullFlush();
			void doFinish();
			uint64_t doTerminate();

			protected:
			int_type overflow(int_type c = traits_type::eof()) override;
			int sync() override;

			private:
			void writeOut(char const * p, uint64_t n);
			void deflateLoop(int flush, bool tillend);
		};
	}
}
#endif
