/*
 * Fatal assertions of the threading code: conditions that only a programming error can reach.
 * They stay active in release builds; a failed one prints its condition and aborts the process.
 */
#ifndef TARVIC_PARALLEL_PARALLELASSERT_HPP
#define TARVIC_PARALLEL_PARALLELASSERT_HPP

#include <cstdio>
#include <cstdlib>

namespace tarvic
{
	namespace parallel
	{
		[[noreturn]] inline void parallelAssertFailed(char const * text, char const * file, int line)
		{
			std::fprintf(stderr, "[E] assertion failed: %s (%s:%d)\n", text, file, line);
			std::fflush(stderr);
			std::abort();
		}
	}
}

#define TARVIC_PARALLEL_ASSERT(cond, text) \
	do { if (!(cond)) ::tarvic::parallel::parallelAssertFailed(text, __FILE__, __LINE__); } while (0)

#endif
