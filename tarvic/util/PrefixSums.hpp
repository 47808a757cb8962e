/*
 * PrefixSums::prefixSums(a, e, step): replaces the elements a, a + step, ... before e (random
 * access; step >= 1) by their exclusive prefix sums and returns the total.
 * 3, 1, 2 becomes 0, 3, 4 and 6 is returned.
 */
#ifndef TARVIC_UTIL_PREFIXSUMS_HPP
#define TARVIC_UTIL_PREFIXSUMS_HPP

#include <cstdint>
#include <iterator>

#include <tarvic/util/FatalAssert.hpp>

namespace tarvic
{
	namespace util
	{
		struct PrefixSums
		{
			template<typename iterator>
			static typename std::iterator_traits<iterator>::value_type prefixSums(iterator a, iterator const e, uint64_t const step = 1)
			{
				typedef typename std::iterator_traits<iterator>::value_type value_type;
				TARVIC_FATAL_ASSERT(step >= 1);
				value_type sum = value_type();
				// by index, so that a step that does not divide the length cannot run past e
				uint64_t const n = static_cast<uint64_t>(e - a);
				for (uint64_t i = 0; i < n; i += step)
				{
					value_type const t = a[i];
					a[i] = sum;
					sum += t;
				}
				return sum;
			}
		};
	}
}
#endif
