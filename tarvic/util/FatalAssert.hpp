/*
 * TARVIC_FATAL_ASSERT: a condition that only a programming error can break. It stays active
 * in release builds; a failed one prints the condition and its place and aborts the process.
 */
#ifndef TARVIC_UTIL_FATALASSERT_HPP
#define TARVIC_UTIL_FATALASSERT_HPP

#include <cstdio>
#include <cstdlib>

namespace tarvic
{
	namespace util
	{
		[[noreturn]] inline void fatalAssertFailed(char const * text, char const * file, int line)
		{
			std::fprintf(stderr, "[E] assertion failed: %s (%s:%d)\n", text, file, line);
			std::fflush(stderr);
			std::abort();
		}
	}
}

#define TARVIC_FATAL_ASSERT(cond) \
	do { if (!(cond)) ::tarvic::util::fatalAssertFailed(#cond, __FILE__, __LINE__); } while (0)

#endif
