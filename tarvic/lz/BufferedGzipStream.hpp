/*
 * BufferedGzipStream: std::istream of the uncompressed bytes of a gzip file (one or more members)
 * read from in (not owned), with the given buffer and putback sizes. The exception mask holds
 * badbit, so a broken or truncated file reaches the caller as the TarvicException itself.
 */
#ifndef TARVIC_LZ_BUFFEREDGZIPSTREAM_HPP
#define TARVIC_LZ_BUFFEREDGZIPSTREAM_HPP

#include <tarvic/lz/GzipStreamWrapper.hpp>
#include <tarvic/lz/StreamWrapper.hpp>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct BufferedGzipStream : public GzipStreamWrapper, public StreamWrapper<GzipStream>
		{
			typedef BufferedGzipStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			BufferedGzipStream(std::istream & in, uint64_t const buffersize = 64 * 1024, uint64_t const pushbacksize = 64 * 1024)
			: GzipStreamWrapper(in), StreamWrapper<GzipStream>(GzipStreamWrapper::gzstream, buffersize, pushbacksize)
			{
				exceptions(std::ios::badbit);
			}
		};
	}
}
#endif
