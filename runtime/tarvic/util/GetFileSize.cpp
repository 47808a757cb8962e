/*
 * Answers questions about files through stat() and copies a fixed number of bytes between streams.
 * Size and age queries share one helper that turns a failing stat() into an exception, while
 * fileExists() reports such a failure as false. copy() can throw after earlier pieces have already
 * been written.
 */
#include <tarvic/util/GetFileSize.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace
{
	struct stat statOrThrow(std::string const & name)
	{
		struct stat sb;
		if (::stat(name.c_str(), &sb) != 0)
		{
			// Saved at once, because building the exception may change errno.
			int const error = errno;
			tarvic::exception::TarvicException se;
			se.getStream() << "Failed to get information on file " << name << ": " << strerror(error) << std::endl;
			se.finish();
			throw se;
		}
		return sb;
	}
}

bool tarvic::util::GetFileSize::fileExists(std::string const & name)
{
	struct stat sb;
	return ::stat(name.c_str(), &sb) == 0;
}

uint64_t tarvic::util::GetFileSize::getFileSize(std::string const & name)
{
	return static_cast<uint64_t>(statOrThrow(name).st_size);
}

bool tarvic::util::GetFileSize::isOlder(std::string const & a, std::string const & b)
{
	struct stat const sa = statOrThrow(a);
	struct stat const sb = statOrThrow(b);
	// Nanoseconds decide only when the seconds are equal; identical times give false whichever way
	// round the files are passed.
	if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec)
		return sa.st_mtim.tv_sec < sb.st_mtim.tv_sec;
	return sa.st_mtim.tv_nsec < sb.st_mtim.tv_nsec;
}

void tarvic::util::GetFileSize::copy(std::istream & in, std::ostream & out, uint64_t n, uint64_t mult)
{
	// Dividing keeps the test itself from overflowing, and the check of mult avoids a division by
	// zero; a zero mult copies nothing.
	if (mult && n > std::numeric_limits<uint64_t>::max() / mult)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "::tarvic::util::GetFileSize::copy(): byte count " << n << " * " << mult << " is out of range" << std::endl;
		se.finish();
		throw se;
	}
	uint64_t todo = n * mult;
	char buf[16384];

	while (todo)
	{
		// For n = 5 and mult = 4096 the 20480 bytes go as 16384 and then 4096.
		uint64_t const piece = std::min<uint64_t>(todo, sizeof(buf));
		// Cleared so that an error left by an earlier call is not reported for this read; if it is
		// still 0 after a short read, the message says end of file.
		errno = 0;
		in.read(buf, piece);
		if (static_cast<uint64_t>(in.gcount()) != piece)
		{
			int const error = errno;
			tarvic::exception::TarvicException se;
			se.getStream() << "Failed to read " << piece << " bytes in ::tarvic::util::GetFileSize::copy(): " << (error ? strerror(error) : "end of file") << std::endl;
			se.finish();
			throw se;
		}
		errno = 0;
		out.write(buf, piece);
		if (!out)
		{
			int const error = errno;
			tarvic::exception::TarvicException se;
			se.getStream() << "Failed to write " << piece << " bytes in ::tarvic::util::GetFileSize::copy(): " << (error ? strerror(error) : "stream failure") << std::endl;
			se.finish();
			throw se;
		}
		todo -= piece;
	}
}
