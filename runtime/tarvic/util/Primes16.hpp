/*
 * primes16: the 65,536 probe steps of the open-addressing hash map.
 *
 * primes16()[i] is the (i+1)-th odd prime (3, 5, 7, ...). Every step is odd, so on a table
 * whose slot count is a power of two a probe sequence p, p + s, p + 2s, ... (mod slots) visits
 * every slot once before it returns to its start. The table is computed on first use (a few
 * milliseconds) and is immutable afterwards; the first use is thread-safe.
 */
#ifndef TARVIC_UTIL_PRIMES16_HPP
#define TARVIC_UTIL_PRIMES16_HPP

#include <cstdint>

namespace tarvic
{
	namespace util
	{
		typedef uint32_t const primes16_table_type[65536];

		// Returns the table of 65,536 odd probe steps.
		primes16_table_type & primes16();
	}
}
#endif
