/*
 * Opens named inputs as streams over POSIX descriptors. Both public methods go through one open
 * helper, so a probe applies the same checks as a real open, and errno carries the reason for a
 * refusal back to the caller.
 */
#include <tarvic/aio/PosixFileInputStreamFactory.hpp>
#include <tarvic/aio/PosixFdInputStream.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	// opens name for reading; returns the descriptor or -1 with errno set
	int openForReading(std::string const & name)
	{
		int fd;
		do
		{
			fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
		} while (fd < 0 && errno == EINTR);

		if (fd < 0)
			return -1;

		struct stat sb;
		if (::fstat(fd, &sb) != 0)
		{
			// close() may change errno, so the fstat error is kept across it for the caller's
			// message.
			int const error = errno;
			::close(fd);
			errno = error;
			return -1;
		}
		// open() accepts a directory read-only and only a later read would fail, so it is turned
		// away here.
		if (S_ISDIR(sb.st_mode))
		{
			::close(fd);
			errno = EISDIR;
			return -1;
		}
		return fd;
	}
}

std::shared_ptr<std::istream> tarvic::aio::PosixFileInputStreamFactory::constructStream(std::string const & name)
{
	if (name == "-")
		return std::make_shared<PosixFdInputStream>(STDIN_FILENO, false, "standard input");

	int const fd = openForReading(name);
	if (fd < 0)
	{
		// Saved first, since building the message may overwrite errno.
		int const error = errno;
		tarvic::exception::TarvicException se;
		se.getStream() << "Failed to open file " << name << " for reading: " << strerror(error) << std::endl;
		se.finish();
		throw se;
	}

	try
	{
		return std::make_shared<PosixFdInputStream>(fd, true, name);
	}
	catch (...)
	{
		::close(fd);
		throw;
	}
}

bool tarvic::aio::PosixFileInputStreamFactory::tryOpen(std::string const & name)
{
	if (name == "-")
		return true;
	int const fd = openForReading(name);
	if (fd < 0)
		return false;
	::close(fd);
	return true;
}
