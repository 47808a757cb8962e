/*
 * IntegerInterval: the closed integer interval [from, to] (signed 64-bit bounds by default;
 * an unsigned 64-bit instance works the same way). It is empty when to < from; empty() is the
 * canonical empty interval [largest value, smallest value]. The default interval is [0, 0].
 *
 * isEmpty(); intersection(o) and the static intersection(A, B): the common part, or empty().
 */
#ifndef TARVIC_MATH_INTEGERINTERVAL_HPP
#define TARVIC_MATH_INTEGERINTERVAL_HPP

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>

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
