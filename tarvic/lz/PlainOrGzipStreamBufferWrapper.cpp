/*
 * Checks the input for the gzip magic and selects either a buffer over a new inflating reader or
 * the caller's own buffer.
 */
#include <tarvic/lz/PlainOrGzipStreamBufferWrapper.hpp>
#include <tarvic/lz/GzipHeaderConstantsBase.hpp>

tarvic::lz::PlainOrGzipStreamBufferWrapper::PlainOrGzipStreamBufferWrapper(
	std::istream & in, uint64_t const bufferSize, uint64_t const putbackSize)
: gzipStream(), gzipBuffer(), streamBuffer(nullptr)
{
	if (GzipHeaderConstantsBase::checkGzipMagic(in))
	{
		gzipStream.reset(new GzipStream(in));
		// The buffer refers to the reader, which is therefore created first and, being declared
		// first, destroyed last.
		gzipBuffer.reset(new gzip_buffer_type(*gzipStream, bufferSize, putbackSize));
		streamBuffer = gzipBuffer.get();
	}
	else
	{
		streamBuffer = in.rdbuf();
	}
}
