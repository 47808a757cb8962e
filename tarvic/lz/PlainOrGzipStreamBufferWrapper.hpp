/*
 * PlainOrGzipStreamBufferWrapper: picks the stream buffer that a PlainOrGzipStream reads.
 *
 * The constructor tests the caller's stream once for the gzip magic (GzipHeaderConstantsBase::
 * checkGzipMagic, which consumes nothing). Gzip input gets a GzipStream over the caller's stream
 * (concatenated members, every CRC-32 and length checked) and a StreamWrapperBuffer over that
 * reader with the given buffer and put-back sizes, allocated here once; plain input uses the
 * caller's own stream buffer, with no second buffer and no copy. The caller's stream is never
 * owned: it must outlive the wrapper and is not closed by it.
 */
#ifndef TARVIC_LZ_PLAINORGZIPSTREAMBUFFERWRAPPER_HPP
#define TARVIC_LZ_PLAINORGZIPSTREAMBUFFERWRAPPER_HPP

#include <tarvic/lz/GzipStream.hpp>
#include <tarvic/lz/StreamWrapperBuffer.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>

namespace tarvic
{
	namespace lz
	{
		struct PlainOrGzipStreamBufferWrapper
		{
			typedef StreamWrapperBuffer<GzipStream> gzip_buffer_type;

			private:
			// set for gzip input only
			std::unique_ptr<GzipStream> gzipStream;
			std::unique_ptr<gzip_buffer_type> gzipBuffer;
			// the buffer in use: the one over the gzip reader, or the caller's
			std::streambuf * streamBuffer;

			public:
			PlainOrGzipStreamBufferWrapper(std::istream & in, uint64_t bufferSize, uint64_t putbackSize);
			PlainOrGzipStreamBufferWrapper(PlainOrGzipStreamBufferWrapper const &) = delete;
			PlainOrGzipStreamBufferWrapper & operator=(PlainOrGzipStreamBufferWrapper const &) = delete;

			std::streambuf * getStreamBuffer() { return streamBuffer; }
			// whether the input is inflated
			bool isGzip() const { return static_cast<bool>(gzipStream); }
		};
	}
}
#endif
