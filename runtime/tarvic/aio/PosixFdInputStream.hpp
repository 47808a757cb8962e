/*
 * PosixFdInputStream: an input stream over a POSIX file descriptor, owning its buffer
 * (PosixFdInputStreamBuffer); with owned set the descriptor is closed with the stream.
 */
#ifndef TARVIC_AIO_POSIXFDINPUTSTREAM_HPP
#define TARVIC_AIO_POSIXFDINPUTSTREAM_HPP

#include <tarvic/aio/PosixFdInputStreamBuffer.hpp>

#include <istream>
#include <memory>
#include <string>

namespace tarvic
{
	namespace aio
	{
		struct PosixFdInputStream : private PosixFdInputStreamBuffer, public std::istream
		{
			typedef std::unique_ptr<PosixFdInputStream> unique_ptr_type;

			PosixFdInputStream(int fd, bool owned, std::string const & name)
			: PosixFdInputStreamBuffer(fd, owned, name), std::istream(static_cast<std::streambuf *>(this))
			{
			}
		};
	}
}
#endif
