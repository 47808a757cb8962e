/*
 * SerialRadixSort64: stable least-significant-digit radix sort of n elements by a 64-bit key,
 * in six passes of 11 bits (bits 0-10, 11-21, 22-32, 33-43, 44-54, 55-63), 2048 counters per
 * pass. All six histograms are counted in one pass over the keys first. The passes alternate
 * between the data array and a scratch array of n elements; a pass whose digit is the same for
 * all keys is skipped (it would not move anything). The result ends in the data array.
 *
 * key(element) returns the key. The 6 x 2048 counters are allocated per call, or passed in by
 * the caller (an array of at least getNumCounters() elements, overwritten). An optional
 * prefetch(element) is called a few elements ahead of each key read, so that keys held
 * behind pointers or offsets can be fetched from memory early.
 */
#ifndef TARVIC_SORTING_SERIALRADIXSORT64_HPP
#define TARVIC_SORTING_SERIALRADIXSORT64_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <algorithm>
#include <cstdint>

namespace tarvic
{
	namespace sorting
	{
		struct SerialRadixSort64
		{
			static unsigned int constexpr passes = 6;
			static unsigned int constexpr digitbits = 11;
			static uint64_t constexpr buckets = 1ull << digitbits;

			static uint64_t getNumCounters() { return passes * buckets; }

			template<typename element_type, typename key_function>
			static void radixSort(element_type * data, element_type * scratch, uint64_t const n, key_function key)
			{
				if (n < 2)
					return;
				tarvic::autoarray::AutoArray<uint64_t> H(getNumCounters(), false);
				radixSort(data, scratch, n, key, H.begin());
			}

			struct NoPrefetch
			{
				template<typename element_type>
				void operator()(element_type const &) const {}
			};

			static uint64_t constexpr prefetchDistance = 16;

			template<typename element_type, typename key_function, typename prefetch_function = NoPrefetch>
			static void radixSort(element_type * data, element_type * scratch, uint64_t const n, key_function key, uint64_t * const hist, prefetch_function prefetch = prefetch_function())
			{
				if (n < 2)
					return;
				std::fill(hist, hist + getNumCounters(), 0);
				for (uint64_t i = 0; i < n; ++i)
				{
					if (i + prefetchDistance < n)
						prefetch(data[i + prefetchDistance]);
					uint64_t const k = key(data[i]);
					for (unsigned int p = 0; p < passes; ++p)
						hist[p * buckets + ((k >> (p * digitbits)) & (buckets - 1))] += 1;
				}

				element_type * from = data;
				element_type * to = scratch;
				for (unsigned int p = 0; p < passes; ++p)
				{
					uint64_t * const h = hist + p * buckets;
					// all keys share this digit: the pass keeps the order as it is
					if (h[(key(from[0]) >> (p * digitbits)) & (buckets - 1)] == n)
						continue;
					uint64_t sum = 0;
					for (uint64_t b = 0; b < buckets; ++b)
					{
						uint64_t const c = h[b];
						h[b] = sum;
						sum += c;
					}
					unsigned int const shift = p * digitbits;
					for (uint64_t i = 0; i < n; ++i)
					{
						if (i + prefetchDistance < n)
							prefetch(from[i + prefetchDistance]);
						element_type const e = from[i];
						to[h[(key(e) >> shift) & (buckets - 1)]++] = e;
					}
					std::swap(from, to);
				}
				if (from != data)
					std::copy(from, from + n, data);
			}
		};
	}
}
#endif
