/*
 * Buffers reads from a descriptor and keeps track of file positions, so that seeks within the
 * buffered bytes need no system call. The invariant behind the position arithmetic is that endpos
 * is the file offset of egptr: readSome advances it, and its callers must then reset the get area
 * to match. The first putbackSize bytes of the buffer are reserved for data already delivered, and
 * fresh data is loaded behind them.
 */
#include <tarvic/aio/PosixFdInputStreamBuffer.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

tarvic::aio::PosixFdInputStreamBuffer::PosixFdInputStreamBuffer(int rfd, bool rowned, std::string const & rname, uint64_t bufsize)
: fd(rfd), owned(rowned), name(rname), buffer(std::min<uint64_t>(std::max<uint64_t>(bufsize, 1), 1ull << 30) + putbackSize), endpos(0)
{
	// The descriptor may be handed over in mid-file, so counting starts at its current offset. On
	// a pipe lseek fails and counting starts at 0.
	off_t const p = ::lseek(fd, 0, SEEK_CUR);
	endpos = (p < 0) ? 0 : static_cast<int64_t>(p);
	setg(buffer.data(), buffer.data(), buffer.data());
}

tarvic::aio::PosixFdInputStreamBuffer::~PosixFdInputStreamBuffer()
{
	if (owned && fd >= 0)
		::close(fd);
}

uint64_t tarvic::aio::PosixFdInputStreamBuffer::readSome(char * p, uint64_t n)
{
	while (true)
	{
		ssize_t const r = ::read(fd, p, n);
		if (r >= 0)
		{
			endpos += r;
			return static_cast<uint64_t>(r);
		}
		if (errno == EINTR)
			continue;
		// Saved at once, because building the message may change errno.
		int const error = errno;
		tarvic::exception::TarvicException se;
		se.getStream() << "Failed to read from " << name << ": " << strerror(error) << std::endl;
		se.finish();
		throw se;
	}
}

tarvic::aio::PosixFdInputStreamBuffer::int_type tarvic::aio::PosixFdInputStreamBuffer::underflow()
{
	if (gptr() < egptr())
		return traits_type::to_int_type(*gptr());

	// keep the last bytes delivered before the new data, so that they can be put back (also
	// when the refill finds the end of the file)
	uint64_t const keep = std::min<uint64_t>(putbackSize, gptr() - eback());
	// New data starts at offset 16. If 5 bytes were delivered, they move to offsets 11 to 15 and
	// eback becomes 11; with 100 delivered, the last 16 fill offsets 0 to 15. After a short read
	// source and target can overlap, hence memmove.
	char * const data = buffer.data() + putbackSize;
	std::memmove(data - keep, gptr() - keep, keep);
	uint64_t const r = readSome(data, buffer.size() - putbackSize);
	setg(data - keep, data, data + r);

	if (!r)
		return traits_type::eof();
	return traits_type::to_int_type(*gptr());
}

std::streamsize tarvic::aio::PosixFdInputStreamBuffer::xsgetn(char_type * p, std::streamsize n)
{
	std::streamsize done = 0;

	// first what is buffered
	std::streamsize const avail = std::min<std::streamsize>(egptr() - gptr(), n);
	if (avail > 0)
	{
		std::memcpy(p, gptr(), avail);
		setg(eback(), gptr() + avail, egptr());
		done += avail;
	}

	while (done < n)
	{
		std::streamsize const rest = n - done;
		if (static_cast<uint64_t>(rest) >= buffer.size() - putbackSize)
		{
			// large request: straight into the caller's memory
			uint64_t const r = readSome(p + done, rest);
			// The bytes bypassed the buffer and endpos has moved past them, so the old contents no
			// longer end at endpos. Emptying the get area restores the invariant, and also leaves
			// nothing to put back.
			setg(buffer.data(), buffer.data(), buffer.data());
			if (!r)
				break;
			done += r;
		}
		else
		{
			if (traits_type::eq_int_type(underflow(), traits_type::eof()))
				break;
			// underflow fills the buffer without consuming anything, so the copy starts at gptr. A
			// short read just leads to another round.
			std::streamsize const use = std::min<std::streamsize>(egptr() - gptr(), rest);
			std::memcpy(p + done, gptr(), use);
			setg(eback(), gptr() + use, egptr());
			done += use;
		}
	}

	return done;
}

std::streamsize tarvic::aio::PosixFdInputStreamBuffer::showmanyc()
{
	return egptr() - gptr();
}

tarvic::aio::PosixFdInputStreamBuffer::pos_type tarvic::aio::PosixFdInputStreamBuffer::seekAbsolute(int64_t pos)
{
	if (pos < 0)
		return pos_type(off_type(-1));

	// With endpos 1000 and 300 bytes from eback to egptr, the buffer covers 700 to 1000, and a
	// seek to 750 sets gptr to eback + 50. The put-back bytes count as covered too. A target equal
	// to endpos is accepted, and the next read refills.
	int64_t const bufstart = endpos - (egptr() - eback());
	if (pos >= bufstart && pos <= endpos)
	{
		// inside the buffer
		setg(eback(), eback() + (pos - bufstart), egptr());
		return pos_type(pos);
	}

	off_t const r = ::lseek(fd, pos, SEEK_SET);
	// A refused seek leaves the buffer and endpos as they were, so reading can go on from the old
	// place.
	if (r < 0)
		return pos_type(off_type(-1));
	endpos = r;
	setg(buffer.data(), buffer.data(), buffer.data());
	return pos_type(r);
}

tarvic::aio::PosixFdInputStreamBuffer::pos_type tarvic::aio::PosixFdInputStreamBuffer::seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which)
{
	if (!(which & std::ios_base::in))
		return pos_type(off_type(-1));

	// The reader's position lies behind the descriptor's by the number of bytes not yet consumed.
	int64_t const cur = endpos - (egptr() - gptr());

	if (way == std::ios_base::cur)
	{
		if (off == 0)
		{
			// tell: refuse on pipes like a seek would
			if (::lseek(fd, 0, SEEK_CUR) < 0)
				return pos_type(off_type(-1));
			return pos_type(cur);
		}
		return seekAbsolute(cur + off);
	}
	else if (way == std::ios_base::beg)
	{
		return seekAbsolute(off);
	}
	else
	{
		off_t const e = ::lseek(fd, 0, SEEK_END);
		if (e < 0)
			return pos_type(off_type(-1));
		// the descriptor moved; the buffer no longer matches it
		endpos = e;
		// This must precede seekAbsolute, which would otherwise take stale bytes for those just
		// before the end of the file.
		setg(buffer.data(), buffer.data(), buffer.data());
		return seekAbsolute(e + off);
	}
}

tarvic::aio::PosixFdInputStreamBuffer::pos_type tarvic::aio::PosixFdInputStreamBuffer::seekpos(pos_type pos, std::ios_base::openmode which)
{
	if (!(which & std::ios_base::in))
		return pos_type(off_type(-1));
	return seekAbsolute(static_cast<int64_t>(off_type(pos)));
}
