#include <tarvic/aio/PosixFileOutputStreamFactory.hpp>
#include <tarvic/aio/PosixFdOutputStreamBuffer.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/TempFileRemovalState.hpp>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	// an ostream that owns its buffer
	struct PosixFdOutputStream : private tarvic::aio::PosixFdOutputStreamBuffer, public std::ostream
	{
		PosixFdOutputStream(int fd, bool owned, std::string const & name)
		: tarvic::aio::PosixFdOutputStreamBuffer(fd, owned, name), std::ostream(static_cast<std::streambuf *>(this))
		{
		}
		~PosixFdOutputStream() override
		{
			// write what is buffered; a failure is visible to callers that flushed before
			pubsync();
		}
	};

	[[noreturn]] void throwSystemError(std::string const & what, int error)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << what << ": " << strerror(error) << std::endl;
		se.finish();
		throw se;
	}

	int openRetry(char const * name, int flags, mode_t mode)
	{
		int fd;
		do
		{
			fd = ::open(name, flags, mode);
		} while (fd < 0 && errno == EINTR);
		return fd;
	}

	// Writes go through a second open file description of the truncated file, and the one that
	// truncated it is closed before anything is written. ext4 (with its default auto_da_alloc)
	// marks a file truncated to zero length and, when the description that truncated it is
	// closed, starts writing back all of its dirty pages inside that close: for an output of a
	// gigabyte that rewrites an existing file, about 0.3 s spent in the last close() of the run
	// that a newly created file does not pay. Closing the truncating description while the file
	// is still empty clears the mark at no cost; the file, its inode, mode and links are the
	// ones the truncating open gave. Anything but a regular file (a terminal, a pipe, a device),
	// or a path that no longer names the same file, keeps the first descriptor.
	int reopenTruncated(int const fd, char const * name)
	{
		struct stat first;
		if (::fstat(fd, &first) != 0 || !S_ISREG(first.st_mode) || first.st_size != 0)
			return fd;
		int const again = openRetry(name, O_WRONLY | O_CLOEXEC, 0);
		if (again < 0)
			return fd;
		struct stat second;
		if (::fstat(again, &second) != 0 || second.st_dev != first.st_dev || second.st_ino != first.st_ino)
		{
			::close(again);
			return fd;
		}
		::close(fd);
		return again;
	}
}

std::shared_ptr<std::ostream> tarvic::aio::PosixFileOutputStreamFactory::constructStream(std::string const & name)
{
	if (name == "-")
		return std::make_shared<PosixFdOutputStream>(STDOUT_FILENO, false, "standard output");

	int fd;
	if (tarvic::util::TempFileRemovalState::isRegisteredFile(name))
	{
		if (::unlink(name.c_str()) != 0 && errno != ENOENT)
			throwSystemError("Failed to remove old temporary file " + name, errno);
		fd = openRetry(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	}
	else
	{
		fd = openRetry(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
		if (fd >= 0)
			fd = reopenTruncated(fd, name.c_str());
	}

	if (fd < 0)
		throwSystemError("Failed to open file " + name + " for writing", errno);

	try
	{
		return std::make_shared<PosixFdOutputStream>(fd, true, name);
	}
	catch (...)
	{
		::close(fd);
		throw;
	}
}

void tarvic::aio::PosixFileOutputStreamFactory::rename(std::string const & from, std::string const & to)
{
	if (::rename(from.c_str(), to.c_str()) == 0)
		return;

	int const error = errno;
	if (error != EXDEV)
		throwSystemError("Failed to rename " + from + " to " + to, error);

	// different file systems: copy the data, then remove the source
	int const in = openRetry(from.c_str(), O_RDONLY | O_CLOEXEC, 0);
	if (in < 0)
		throwSystemError("Failed to open file " + from + " for reading", errno);
	int out = openRetry(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (out < 0)
	{
		int const e = errno;
		::close(in);
		throwSystemError("Failed to open file " + to + " for writing", e);
	}
	out = reopenTruncated(out, to.c_str());

	char buf[64 * 1024];
	while (true)
	{
		ssize_t r = ::read(in, buf, sizeof(buf));
		if (r < 0 && errno == EINTR)
			continue;
		if (r < 0)
		{
			int const e = errno;
			::close(in);
			::close(out);
			throwSystemError("Failed to read from " + from, e);
		}
		if (r == 0)
			break;
		char const * p = buf;
		while (r > 0)
		{
			ssize_t const w = ::write(out, p, r);
			if (w < 0 && errno == EINTR)
				continue;
			if (w < 0)
			{
				int const e = errno;
				::close(in);
				::close(out);
				throwSystemError("Failed to write to " + to, e);
			}
			p += w;
			r -= w;
		}
	}
	::close(in);
	if (::close(out) != 0)
		throwSystemError("Failed to close " + to, errno);
	if (::unlink(from.c_str()) != 0)
		throwSystemError("Failed to remove " + from, errno);
}

void tarvic::aio::PosixFileOutputStreamFactory::rmdir(std::string const & name)
{
	if (::rmdir(name.c_str()) != 0)
		throwSystemError("Failed to remove directory " + name, errno);
}

void tarvic::aio::PosixFileOutputStreamFactory::mkdir(std::string const & name, unsigned int const mode)
{
	if (::mkdir(name.c_str(), static_cast<mode_t>(mode)) != 0)
		throwSystemError("Failed to create directory " + name, errno);
}
