/*
 * MergeStepBinSearchResult: where to split two adjacent sorted runs A and B so that merging
 * can go on as two independent merges of (left of A, left of B) and (right of A, right of B).
 *
 * mergestepbinsearch(A, B, order, num, den) looks for l0 elements of A and r0 elements of B
 * with l0 + r0 as close as possible to num * (la + lb) / den and every element of the left
 * parts not greater than any element of the right parts. At the split, equal elements of A
 * stay before equal elements of B. `error` is l0 + r0 minus the target (0 for an exact split).
 * The order must be a strict weak order; nothing is allocated and nothing is thrown beyond
 * what the order throws.
 */
#ifndef TARVIC_SORTING_MERGESTEPBINSEARCHRESULT_HPP
#define TARVIC_SORTING_MERGESTEPBINSEARCHRESULT_HPP

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>

namespace tarvic
{
	namespace sorting
	{
		struct MergeStepBinSearchResult
		{
			uint64_t l0;
			uint64_t l1;
			uint64_t r0;
			uint64_t r1;
			int64_t error;

			MergeStepBinSearchResult() : l0(0), l1(0), r0(0), r1(0), error(0) {}
			MergeStepBinSearchResult(uint64_t const rl0, uint64_t const rl1, uint64_t const rr0, uint64_t const rr1, int64_t const rerror)
			: l0(rl0), l1(rl1), r0(rr0), r1(rr1), error(rerror) {}

			// The same split seen with the roles of A and B exchanged.
			MergeStepBinSearchResult sideswap() const
			{
				return MergeStepBinSearchResult(r0, r1, l0, l1, error);
			}

			uint64_t absError() const
			{
				return error < 0 ? static_cast<uint64_t>(-error) : static_cast<uint64_t>(error);
			}

			template<typename iterator, typename order_type>
			static MergeStepBinSearchResult mergestepbinsearch(
				iterator const abegin, iterator const aend,
				iterator const bbegin, iterator const bend,
				order_type & order,
				uint64_t const num = 1, uint64_t const den = 2
			)
			{
				uint64_t const la = aend - abegin;
				uint64_t const lb = bend - bbegin;
				int64_t const t = static_cast<int64_t>((num * (la + lb)) / den);

				// error of taking l elements of A to the left; q receives the matching count of B
				auto evaluate = [&](uint64_t const l, uint64_t & q) -> int64_t
				{
					auto const & v = abegin[l];
					iterator const it = std::lower_bound(bbegin, bend, v, order);
					q = it - bbegin;
					int64_t d = static_cast<int64_t>(q) + static_cast<int64_t>(l) - t;
					if (d < 0 && q < lb && !order(v, bbegin[q]) && !order(bbegin[q], v))
					{
						iterator const ue = std::upper_bound(it, bend, v, order);
						uint64_t const e = ue - it;
						uint64_t const add = std::min(static_cast<uint64_t>(-d), e);
						d += static_cast<int64_t>(add);
						q += add;
					}
					return d;
				};

				uint64_t lo = 0, hi = la;
				while (hi - lo > 2)
				{
					uint64_t const m = (lo + hi) / 2;
					uint64_t q;
					int64_t const d = evaluate(m, q);
					if (d < 0)
						lo = m + 1;
					else
						hi = m + 1;
				}

				uint64_t bestl = lo;
				uint64_t bestq = 0;
				int64_t bestd = -t; // the split (0, 0) when A is empty
				uint64_t bestabs = std::numeric_limits<uint64_t>::max();
				for (uint64_t l = (lo > 0 ? lo - 1 : 0); l < hi; ++l)
				{
					uint64_t q;
					int64_t const d = evaluate(l, q);
					uint64_t const ad = d < 0 ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d);
					if (ad < bestabs)
					{
						bestabs = ad;
						bestl = l;
						bestq = q;
						bestd = d;
					}
				}

				uint64_t l0 = bestl;
				uint64_t r0 = bestq;

				// keep equal elements of A before equal elements of B at the split
				if (l0 < la && r0 > 0 && !order(abegin[l0], bbegin[r0 - 1]) && !order(bbegin[r0 - 1], abegin[l0]))
				{
					auto const & v = abegin[l0];
					uint64_t lp = 0;
					while (l0 + lp < la && !order(v, abegin[l0 + lp]))
						++lp;
					uint64_t rm = 0;
					while (rm < r0 && !order(bbegin[r0 - rm - 1], v))
						++rm;
					uint64_t const k = std::min(lp, rm);
					l0 += k;
					r0 -= k;
				}

				return MergeStepBinSearchResult(l0, la - l0, r0, lb - r0, bestd);
			}
		};

		inline std::ostream & operator<<(std::ostream & out, MergeStepBinSearchResult const & R)
		{
			return out << "MergeStepBinSearchResult(l0=" << R.l0 << ",l1=" << R.l1 << ",r0=" << R.r0 << ",r1=" << R.r1 << ",error=" << R.error << ")";
		}
	}
}
#endif
