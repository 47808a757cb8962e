/*
 * Collects written bytes and passes them to a descriptor when the buffer fills, on sync, before a
 * seek that moves, and on destruction. All output goes through writeAll, which remembers the first
 * failure in errorText and refuses everything after it. Large writes skip the buffer, but only
 * after it has been flushed, so bytes reach the descriptor in the order they were given.
 */
#include <tarvic/aio/PosixFdOutputStreamBuffer.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

tarvic::aio::PosixFdOutputStreamBuffer::PosixFdOutputStreamBuffer(int rfd, bool rowned, std::string const & rname, uint64_t bufsize)
: fd(rfd), owned(rowned), name(rname), buffer(std::min<uint64_t>(std::max<uint64_t>(bufsize, 1), 1ull << 30))
{
	setp(buffer.data(), buffer.data() + buffer.size());
}

tarvic::aio::PosixFdOutputStreamBuffer::~PosixFdOutputStreamBuffer()
{
	// Must run before the close. The result is dropped here, so a caller who needs to know about
	// failures has to sync earlier.
	flushBuffer();
	if (owned && fd >= 0)
		::close(fd);
}

bool tarvic::aio::PosixFdOutputStreamBuffer::writeAll(char const * p, uint64_t n)
{
	// The error is sticky: after lost bytes, no later data is appended behind the gap.
	if (!errorText.empty())
		return false;

	while (n)
	{
		ssize_t const r = ::write(fd, p, n);
		if (r < 0)
		{
			if (errno == EINTR)
				continue;
			errorText = std::string("Failed to write to ") + name + ": " + strerror(errno);
			return false;
		}
		// write may accept only part of the data; the loop goes on with the remainder.
		p += r;
		n -= r;
	}
	return true;
}

bool tarvic::aio::PosixFdOutputStreamBuffer::flushBuffer()
{
	uint64_t const n = pptr() - pbase();
	bool const ok = writeAll(pbase(), n);
	// on failure the bytes are dropped: the stream is bad from now on anyway
	setp(buffer.data(), buffer.data() + buffer.size());
	return ok;
}

tarvic::aio::PosixFdOutputStreamBuffer::int_type tarvic::aio::PosixFdOutputStreamBuffer::overflow(int_type c)
{
	if (!flushBuffer())
		return traits_type::eof();
	// The buffer holds at least one byte, so there is room after a flush. With eof as argument the
	// call only flushes, and not_eof turns the result into a success value.
	if (!traits_type::eq_int_type(c, traits_type::eof()))
	{
		*pptr() = traits_type::to_char_type(c);
		pbump(1);
	}
	return traits_type::not_eof(c);
}

int tarvic::aio::PosixFdOutputStreamBuffer::sync()
{
	return flushBuffer() ? 0 : -1;
}

std::streamsize tarvic::aio::PosixFdOutputStreamBuffer::xsputn(char_type const * p, std::streamsize n)
{
	if (n <= 0)
		return 0;

	if (n <= epptr() - pptr())
	{
		std::memcpy(pptr(), p, n);
		// The constructor caps the buffer at 2^30 bytes, so a count that fits in it also fits the
		// int pbump takes.
		pbump(static_cast<int>(n));
		return n;
	}

	if (!flushBuffer())
		return 0;

	if (static_cast<uint64_t>(n) >= buffer.size())
		// large write: straight to the descriptor
		return writeAll(p, n) ? n : 0;

	std::memcpy(pptr(), p, n);
	pbump(static_cast<int>(n));
	return n;
}

tarvic::aio::PosixFdOutputStreamBuffer::pos_type tarvic::aio::PosixFdOutputStreamBuffer::seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which)
{
	if (!(which & std::ios_base::out))
		return pos_type(off_type(-1));

	if (way == std::ios_base::cur && off == 0)
	{
		off_t const p = ::lseek(fd, 0, SEEK_CUR);
		if (p < 0)
			return pos_type(off_type(-1));
		// Pending bytes count as written: a descriptor at 4096 with 10 bytes buffered reports
		// 4106, without a flush.
		return pos_type(p + (pptr() - pbase()));
	}

	// Buffered bytes belong at the old position, so they have to go out before the descriptor
	// moves.
	if (!flushBuffer())
		return pos_type(off_type(-1));
	int const whence = (way == std::ios_base::beg) ? SEEK_SET : ((way == std::ios_base::cur) ? SEEK_CUR : SEEK_END);
	off_t const p = ::lseek(fd, off, whence);
	if (p < 0)
		return pos_type(off_type(-1));
	return pos_type(p);
}

tarvic::aio::PosixFdOutputStreamBuffer::pos_type tarvic::aio::PosixFdOutputStreamBuffer::seekpos(pos_type pos, std::ios_base::openmode which)
{
	return seekoff(off_type(pos), std::ios_base::beg, which);
}
