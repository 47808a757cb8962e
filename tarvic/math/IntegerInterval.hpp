/*
 * IntegerInterval: the closed integer interval [from, to] (signed 64-bit bounds by default;
 * an unsigned 64-bit instance works the same way). It is empty when to < from; empty() is the
 * canonical empty interval [largest value, smallest value]. The default interval is [0, 0].
 *
 * isEmpty(); intersection(o) and the static intersection(A, B): the common part, or empty().
 *
 * Lists of intervals: diameter() (to - from + 1, 0 when empty); operator== (all empty intervals
 * are equal); IntegerIntervalComparator (by from, then to); mergeTouchingOrOverlapping(list)
 * (the ascending union, overlapping and touching intervals joined, empty ones dropped);
 * difference(a, list) (the ascending closed pieces of a that no interval of the list covers).
 */
#ifndef TARVIC_MATH_INTEGERINTERVAL_HPP
#define TARVIC_MATH_INTEGERINTERVAL_HPP

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace tarvic
{
	namespace math
	{
		template<typename _N = int64_t>
		struct IntegerInterval
		{
			typedef _N N;
			typedef IntegerInterval<N> this_type;

			N from;
			N to;

			IntegerInterval() : from(0), to(0) {}
			IntegerInterval(N const rfrom, N const rto) : from(rfrom), to(rto) {}

			static this_type empty() { return this_type(std::numeric_limits<N>::max(), std::numeric_limits<N>::min()); }

			bool isEmpty() const { return to < from; }

			static this_type intersection(this_type A, this_type B)
			{
				if (A.isEmpty() || B.isEmpty())
					return empty();
				if (B.from < A.from)
					std::swap(A, B);
				if (A.to >= B.from)
					return this_type(B.from, std::min(A.to, B.to));
				return empty();
			}

			this_type intersection(this_type const & o) const { return intersection(*this, o); }

			// to - from + 1, or 0 when empty.
			uint64_t diameter() const
			{
				if (isEmpty())
					return 0;
				return static_cast<uint64_t>(to) - static_cast<uint64_t>(from) + 1;
			}

			// Two empty intervals are equal whatever their bounds; otherwise both bounds must match.
			bool operator==(this_type const & o) const
			{
				if (isEmpty() && o.isEmpty())
					return true;
				return from == o.from && to == o.to;
			}
			bool operator!=(this_type const & o) const { return !(*this == o); }

			// Orders by from, then by to.
			struct IntegerIntervalComparator
			{
				bool operator()(this_type const & A, this_type const & B) const
				{
					if (A.from != B.from)
						return A.from < B.from;
					return A.to < B.to;
				}
			};

			// The sorted union of a list: overlapping intervals and intervals that begin right
			// after the end of the one before are joined. Empty intervals are dropped.
			static std::vector<this_type> mergeTouchingOrOverlapping(std::vector<this_type> V)
			{
				V.erase(std::remove_if(V.begin(), V.end(), [](this_type const & I) { return I.isEmpty(); }), V.end());
				std::sort(V.begin(), V.end(), IntegerIntervalComparator());

				std::vector<this_type> R;
				uint64_t i = 0;
				while (i < V.size())
				{
					this_type M = V[i++];
					while (i < V.size() && (!intersection(M, V[i]).isEmpty() || (M.to != std::numeric_limits<N>::max() && V[i].from == M.to + 1)))
					{
						M.to = std::max(M.to, V[i].to);
						++i;
					}
					R.push_back(M);
				}
				return R;
			}

			// The parts of a not covered by any interval of the list, in ascending order.
			static std::vector<this_type> difference(this_type const & a, std::vector<this_type> const & V)
			{
				std::vector<this_type> R;
				if (a.isEmpty())
					return R;

				std::vector<this_type> K;
				for (this_type const & I : mergeTouchingOrOverlapping(V))
				{
					this_type const C = intersection(I, a);
					if (!C.isEmpty())
						K.push_back(C);
				}

				N cursor = a.from;
				for (this_type const & I : K)
				{
					if (I.from > cursor)
						R.push_back(this_type(cursor, I.from - 1));
					// the kept intervals lie inside a; one ending at the largest value ends everything
					if (I.to == std::numeric_limits<N>::max())
						return R;
					cursor = I.to + 1;
				}
				if (cursor <= a.to)
					R.push_back(this_type(cursor, a.to));
				return R;
			}
		};

		template<typename N>
		std::ostream & operator<<(std::ostream & out, IntegerInterval<N> const & I)
		{
			if (I.isEmpty())
				return out << "[]";
			return out << "[" << I.from << "," << I.to << "]";
		}
	}
}
#endif
