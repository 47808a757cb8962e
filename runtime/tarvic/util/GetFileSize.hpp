/*
 * GetFileSize: questions about files by name, and a counted copy between streams.
 *
 * fileExists(name): the name exists (following links).
 * getFileSize(name): its size in bytes; throws a TarvicException when it cannot be queried.
 * isOlder(a, b): a was last modified before b (nanosecond times); throws when either is missing.
 * copy(in, out, n, mult): copies n * mult bytes in pieces of at most 16384 bytes; a short read or
 *   a failed write throws. The product must fit 64 bits.
 */
#ifndef TARVIC_UTIL_GETFILESIZE_HPP
#define TARVIC_UTIL_GETFILESIZE_HPP

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace util
	{
		struct GetFileSize
		{
			static bool fileExists(std::string const & name);
			static uint64_t getFileSize(std::string const & name);
			static bool isOlder(std::string const & a, std::string const & b);
			static void copy(std::istream & in, std::ostream & out, uint64_t n, uint64_t mult = 1);
		};
	}
}
#endif
