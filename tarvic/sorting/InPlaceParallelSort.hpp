/*
 * InPlaceParallelSort: sorts a random-access range on several OpenMP threads without a second
 * array.
 *
 * The range is cut into one piece per thread, the pieces are sorted in parallel, and adjacent
 * sorted runs are merged pairwise, pass after pass. A merge is split by a bisection search
 * (MergeStepBinSearchResult) into two independent merges after the middle blocks have been
 * exchanged by rotation; the split recursion first runs in parallel down to a fixed depth and
 * queues the remaining merges, which then run in parallel, each serially. Merges of at most the
 * base sort's limit elements use std::inplace_merge (which may take temporary memory of that
 * size); nothing else allocates in proportion to the input.
 *
 * The order must be a strict weak order that can be called from several threads at once on
 * read-only elements. The sort is not stable. An exception thrown by the order inside a
 * parallel section is caught there and the first one is rethrown on the calling thread after
 * the section; the range then holds the same elements in an unspecified order.
 */
#ifndef TARVIC_SORTING_INPLACEPARALLELSORT_HPP
#define TARVIC_SORTING_INPLACEPARALLELSORT_HPP

#include <tarvic/sorting/MergeStepBinSearchResult.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <mutex>
#include <vector>

namespace tarvic
{
	namespace sorting
	{
		struct InPlaceParallelSort
		{
			// Base merge: merges two adjacent runs with std::inplace_merge when together they
			// hold at most `limit` elements; declines (returns false) otherwise.
			struct FixedSizeBaseSort
			{
				uint64_t limit;

				FixedSizeBaseSort(uint64_t const rlimit = 0x80000) : limit(rlimit) {}

				template<typename iterator, typename order_type>
				bool operator()(iterator const begin, uint64_t const la, uint64_t const lb, order_type & order) const
				{
					if (la + lb > limit)
						return false;
					std::inplace_merge(begin, begin + la, begin + la + lb, order);
					return true;
				}
			};

			// One queued serial merge of two adjacent runs.
			template<typename iterator, typename order_type, typename base_sort>
			struct MergeStepRecSerialRequest
			{
				iterator begin;
				uint64_t la;
				uint64_t lb;
				order_type * order;
				base_sort * basesort;

				MergeStepRecSerialRequest() : begin(), la(0), lb(0), order(nullptr), basesort(nullptr) {}
				MergeStepRecSerialRequest(iterator rbegin, uint64_t const rla, uint64_t const rlb, order_type * rorder, base_sort * rbasesort)
				: begin(rbegin), la(rla), lb(rlb), order(rorder), basesort(rbasesort) {}

				void dispatch()
				{
					InPlaceParallelSort::mergestepRecSerial(begin, la, lb, *order, *basesort);
				}
			};

			// Keeps the first exception thrown inside a parallel section.
			struct ExceptionKeeper
			{
				std::mutex lock;
				std::exception_ptr first;

				void keep()
				{
					std::lock_guard<std::mutex> guard(lock);
					if (!first)
						first = std::current_exception();
				}

				void rethrow()
				{
					if (first)
					{
						std::exception_ptr e = first;
						first = nullptr;
						std::rethrow_exception(e);
					}
				}
			};

			// Swaps the two equally long ranges [a, a+n) and [b, b+n) element by element.
			template<typename iterator>
			static void serialblockswap(iterator a, iterator b, uint64_t const n)
			{
				for (uint64_t i = 0; i < n; ++i)
				{
					using std::swap;
					swap(a[i], b[i]);
				}
			}

			// Rotates [begin, begin+la)[begin+la, begin+la+lb) into the opposite order by repeated
			// swaps of equally long ranges.
			template<typename iterator>
			static void serialblockswap(iterator begin, uint64_t la, uint64_t lb)
			{
				while (la && lb)
				{
					if (lb < la)
					{
						// the lb elements before the boundary move behind it
						serialblockswap(begin + (la - lb), begin + la, lb);
						la -= lb;
					}
					else
					{
						serialblockswap(begin, begin + la, la);
						begin += la;
						lb -= la;
					}
				}
			}

			// Reverses [begin, end): floor(n/2) swaps in contiguous shares over the threads.
			template<typename iterator>
			static void parallelreverse(iterator begin, iterator end, uint64_t threads)
			{
				uint64_t const n = end - begin;
				uint64_t const swaps = n / 2;
				if (!swaps)
					return;
				if (!threads)
					threads = 1;
				uint64_t const share = swaps / threads;
				uint64_t const extra = swaps % threads;
				int64_t const ithreads = static_cast<int64_t>(threads);

				#pragma omp parallel for num_threads(threads) schedule(dynamic,1)
				for (int64_t t = 0; t < ithreads; ++t)
				{
					uint64_t const ut = static_cast<uint64_t>(t);
					uint64_t const low = ut * share + std::min(ut, extra);
					uint64_t const high = low + share + (ut < extra ? 1 : 0);
					for (uint64_t i = low; i < high; ++i)
					{
						using std::swap;
						swap(begin[i], begin[n - 1 - i]);
					}
				}
			}

			// Rotates [a, b)[b, c) into [b, c)[a, b) by three reversals.
			template<typename iterator>
			static void parallelblockswap(iterator a, iterator b, iterator c, uint64_t const threads)
			{
				parallelreverse(a, b, threads);
				parallelreverse(b, c, threads);
				parallelreverse(a, c, threads);
			}

			template<typename iterator, typename order_type>
			static MergeStepBinSearchResult splitRuns(iterator const begin, uint64_t const la, uint64_t const lb, order_type & order)
			{
				iterator const amid = begin + la;
				iterator const bend = amid + lb;
				MergeStepBinSearchResult const s1 = MergeStepBinSearchResult::mergestepbinsearch(begin, amid, amid, bend, order, 1, 2);
				MergeStepBinSearchResult const s2 = MergeStepBinSearchResult::mergestepbinsearch(amid, bend, begin, amid, order, 1, 2).sideswap();
				MergeStepBinSearchResult const s = (s2.absError() < s1.absError()) ? s2 : s1;
				if (s.l0 + s.r0 != (la + lb) / 2)
					std::cerr << "split uneven." << std::endl;
				return s;
			}

			// Merges two adjacent sorted runs on the calling thread.
			template<typename iterator, typename order_type, typename base_sort>
			static void mergestepRecSerial(iterator begin, uint64_t la, uint64_t lb, order_type & order, base_sort & basesort)
			{
				// the second recursion is a loop, so the stack only grows with the first
				while (la && lb)
				{
					if (basesort(begin, la, lb, order))
						return;
					MergeStepBinSearchResult const s = splitRuns(begin, la, lb, order);
					serialblockswap(begin + s.l0, s.l1, s.r0);
					mergestepRecSerial(begin, s.l0, s.r0, order, basesort);
					begin += s.l0 + s.r0;
					la = s.l1;
					lb = s.r1;
				}
			}

			// Splits in parallel down to maxlevel and queues the remaining merges in requests.
			template<typename iterator, typename order_type, typename base_sort>
			static void mergestepRecLevel(
				iterator begin, uint64_t const la, uint64_t const lb, order_type & order, base_sort & basesort,
				uint64_t const level, uint64_t const maxlevel,
				std::vector< MergeStepRecSerialRequest<iterator, order_type, base_sort> > & requests,
				uint64_t const threads
			)
			{
				if (!la || !lb)
					return;
				if (level >= maxlevel)
				{
					requests.push_back(MergeStepRecSerialRequest<iterator, order_type, base_sort>(begin, la, lb, &order, &basesort));
					return;
				}
				MergeStepBinSearchResult const s = splitRuns(begin, la, lb, order);
				parallelblockswap(begin + s.l0, begin + la, begin + la + s.r0, threads);
				mergestepRecLevel(begin, s.l0, s.r0, order, basesort, level + 1, maxlevel, requests, threads);
				mergestepRecLevel(begin + s.l0 + s.r0, s.l1, s.r1, order, basesort, level + 1, maxlevel, requests, threads);
			}

			template<typename iterator, typename order_type, typename base_sort>
			static void inplacesort2(iterator begin, iterator end, order_type & order, base_sort & basesort, uint64_t threads)
			{
				uint64_t const n = end - begin;
				if (!n)
					return;
				if (!threads)
					threads = 1;

				ExceptionKeeper keeper;

				uint64_t const p = (n + threads - 1) / threads;
				int64_t const pieces = static_cast<int64_t>((n + p - 1) / p);

				#pragma omp parallel for num_threads(threads) schedule(dynamic,1)
				for (int64_t i = 0; i < pieces; ++i)
				{
					try
					{
						uint64_t const low = static_cast<uint64_t>(i) * p;
						uint64_t const high = std::min(low + p, n);
						std::sort(begin + low, begin + high, order);
					}
					catch (...)
					{
						keeper.keep();
					}
				}
				keeper.rethrow();

				uint64_t maxlevel = 0;
				while ((static_cast<uint64_t>(1) << maxlevel) < 4 * threads)
					++maxlevel;

				typedef MergeStepRecSerialRequest<iterator, order_type, base_sort> request_type;
				std::vector<request_type> requests;

				for (uint64_t w = p; w < n; w *= 2)
				{
					uint64_t const runs = (n + w - 1) / w;
					uint64_t const pairs = (runs + 1) / 2;
					for (uint64_t i = 0; i < pairs; ++i)
					{
						uint64_t const l = i * 2 * w;
						uint64_t const m = std::min(l + w, n);
						uint64_t const r = std::min(m + w, n);

						requests.clear();
						mergestepRecLevel(begin + l, m - l, r - m, order, basesort, 0, maxlevel, requests, threads);

						int64_t const nreq = static_cast<int64_t>(requests.size());
						#pragma omp parallel for num_threads(threads) schedule(dynamic,1)
						for (int64_t j = 0; j < nreq; ++j)
						{
							try
							{
								requests[j].dispatch();
							}
							catch (...)
							{
								keeper.keep();
							}
						}
						keeper.rethrow();
					}
				}
			}

			template<typename iterator, typename order_type>
			static void inplacesort2(iterator begin, iterator end, uint64_t const threads, order_type order)
			{
				FixedSizeBaseSort basesort(0x80000);
				inplacesort2(begin, end, order, basesort, threads);
			}
		};
	}
}
#endif
