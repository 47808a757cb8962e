/*
 * PlainOrGzipStream: an input stream over a stream the caller opened and owns, delivering the
 * inflated bytes of its gzip members when it begins with the gzip magic 1f 8b and the caller's
 * bytes unchanged otherwise. The mode is fixed at construction (a gzip member after plain text
 * is delivered raw).
 *
 * PlainOrGzipStream(in, bufferSize, putbackSize): gzip input is inflated in refills of
 * bufferSize bytes, keeping putbackSize delivered bytes for putback; plain input reads the
 * caller's buffer directly and so advances the caller's stream. An empty or one-byte input is
 * plain. A caller's stream already failed is taken as plain without being read.
 *
 * Errors: badbit is in the exception mask, so an error of the gzip reader (a damaged header, a
 * wrong CRC-32 or length, a member cut short) or of the caller's buffer reaches the reader as its
 * own TarvicException from the read that hits it, never as an early end of the input.
 *
 * The caller's stream must outlive this one; it is not closed here.
 */
#ifndef TARVIC_LZ_PLAINORGZIPSTREAM_HPP
#define TARVIC_LZ_PLAINORGZIPSTREAM_HPP

#include <tarvic/lz/PlainOrGzipStreamBufferWrapper.hpp>

#include <istream>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct PlainOrGzipStream : public PlainOrGzipStreamBufferWrapper, public std::istream
		{
			typedef PlainOrGzipStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			PlainOrGzipStream(std::istream & in, uint64_t bufferSize, uint64_t putbackSize)
			: PlainOrGzipStreamBufferWrapper(in, bufferSize, putbackSize), std::istream(getStreamBuffer())
			{
				exceptions(std::ios::badbit);
			}
			virtual ~PlainOrGzipStream() {}
		};
	}
}
#endif
