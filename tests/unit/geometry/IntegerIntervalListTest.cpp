/*
 * Checks closed integer intervals: their size, equality and order, the union of a list, and the
 * difference between one interval and a list. Worked examples come first, including bounds at the
 * ends of the value range. Random lists are then compared with plain sets of positions, where
 * covered supplies the positions and expectCanonical checks the form of the result.
 */
#include <tarvic/math/IntegerInterval.hpp>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

typedef tarvic::math::IntegerInterval<int64_t> I;
typedef tarvic::math::IntegerInterval<uint64_t> U;
typedef std::vector<I> L;

namespace
{
	// The positions in [lo, hi] covered by a list, as a set.
	std::set<int64_t> covered(L const & V, int64_t const lo, int64_t const hi)
	{
		// Clamping to [lo, hi] bounds the work for wide intervals, and an empty interval adds
		// nothing because its loop does not start.
		std::set<int64_t> S;
		for (I const & x : V)
			for (int64_t p = std::max(lo, x.from); p <= std::min(hi, x.to); ++p)
				S.insert(p);
		return S;
	}

	// Ascending, disjoint and separated by at least one uncovered position.
	void expectCanonical(L const & V)
	{
		for (uint64_t i = 0; i < V.size(); ++i)
		{
			EXPECT_FALSE(V[i].isEmpty());
			if (i)
			{
				// The + 1 rejects touching neighbours too: [1, 3] and [4, 6] have to appear as [1,
				// 6].
				EXPECT_GT(V[i].from, V[i - 1].to + 1);
			}
		}
	}
}

TEST(IntegerIntervalList, DiameterEqualityOrder)
{
	EXPECT_EQ(I(3, 7).diameter(), 5u);
	EXPECT_EQ(I(3, 3).diameter(), 1u);
	EXPECT_EQ(I(4, 3).diameter(), 0u);
	EXPECT_EQ(I::empty().diameter(), 0u);
	// A default interval holds one position, so code that wants an empty one has to ask for
	// empty().
	EXPECT_EQ(I().diameter(), 1u);
	EXPECT_EQ(U(5, 9).diameter(), 5u);

	EXPECT_TRUE(I(4, 3) == I::empty());
	// All empty intervals are equal, whatever their bounds.
	EXPECT_TRUE(I(9, 1) == I(4, 3));
	EXPECT_TRUE(I(1, 2) == I(1, 2));
	EXPECT_FALSE(I(1, 2) == I(1, 3));
	EXPECT_FALSE(I(1, 2) == I(2, 1));

	// The order is by lower bound first and by upper bound on a tie.
	I::IntegerIntervalComparator const C;
	EXPECT_TRUE(C(I(1, 5), I(2, 3)));
	EXPECT_TRUE(C(I(1, 3), I(1, 5)));
	EXPECT_FALSE(C(I(1, 5), I(1, 5)));
	EXPECT_TRUE(C(I(-5, 0), I(1, 1)));
}

TEST(IntegerIntervalList, MergeAndDifferenceExamples)
{
	// The input is unsorted. [1, 3] and [4, 6] touch and join, while position 7 is uncovered and
	// keeps [8, 9] apart.
	EXPECT_EQ(I::mergeTouchingOrOverlapping({I(8, 9), I(4, 6), I(1, 3)}), (L{I(1, 6), I(8, 9)}));
	EXPECT_EQ(I::mergeTouchingOrOverlapping({}), L{});
	EXPECT_EQ(I::mergeTouchingOrOverlapping({I(1, 10), I(2, 3), I(11, 11), I(13, 14)}), (L{I(1, 11), I(13, 14)}));
	// empty intervals add nothing to the union
	EXPECT_EQ(I::mergeTouchingOrOverlapping({I(1, 10), I(5, 3), I::empty()}), (L{I(1, 10)}));

	EXPECT_EQ(I::difference(I(1, 10), {I(3, 4), I(6, 6)}), (L{I(1, 2), I(5, 5), I(7, 10)}));
	EXPECT_EQ(I::difference(I(1, 10), {I(0, 20)}), L{});
	EXPECT_EQ(I::difference(I(1, 10), {}), (L{I(1, 10)}));
	EXPECT_EQ(I::difference(I::empty(), {I(1, 2)}), L{});
	EXPECT_EQ(I::difference(I(1, 10), {I(1, 1), I(10, 12)}), (L{I(2, 9)}));
	EXPECT_EQ(I::difference(I(1, 10), {I(-5, 0), I(11, 20)}), (L{I(1, 10)}));

	// bounds at the ends of the value range do not overflow
	int64_t const M = std::numeric_limits<int64_t>::max();
	// M + 1 does not fit into int64_t, so neither the test for touching nor the step past a
	// removed interval may depend on it.
	EXPECT_EQ(I::mergeTouchingOrOverlapping({I(M - 1, M), I(M, M)}), (L{I(M - 1, M)}));
	EXPECT_EQ(I::difference(I(M - 5, M), {I(M - 3, M)}), (L{I(M - 5, M - 4)}));
	// For unsigned bounds the lower end is the critical one, as 0 - 1 wraps to the largest value.
	// Removing [0, 0] must leave no piece before it.
	EXPECT_EQ(U::difference(U(0, 10), {U(0, 0), U(5, 5)}), (std::vector<U>{U(1, 4), U(6, 10)}));
}

TEST(IntegerIntervalList, RandomAgreesWithBruteForce)
{
	std::mt19937_64 rng(29);
	for (unsigned run = 0; run < 500; ++run)
	{
		L V;
		unsigned const m = rng() % 8;
		for (unsigned i = 0; i < m; ++i)
		{
			int64_t const a = static_cast<int64_t>(rng() % 40) - 5;
			// The upper bound runs from a - 1 to a + 6, which gives 0 to 7 positions.
			int64_t const b = a + static_cast<int64_t>(rng() % 8) - 1; // sometimes empty
			V.push_back(I(a, b));
		}

		L const merged = I::mergeTouchingOrOverlapping(V);
		expectCanonical(merged);
		// All generated bounds lie within -20 and 100, so the clamping hides no difference.
		EXPECT_EQ(covered(merged, -20, 100), covered(V, -20, 100));

		int64_t const af = static_cast<int64_t>(rng() % 40) - 5;
		I const a(af, af + static_cast<int64_t>(rng() % 30) - 2);
		L const D = I::difference(a, V);
		expectCanonical(D);
		std::set<int64_t> expected;
		std::set<int64_t> const cov = covered(V, -20, 100);
		for (int64_t p = a.from; p <= a.to; ++p)
			if (!cov.count(p))
				expected.insert(p);
		EXPECT_EQ(covered(D, -20, 100), expected);
		// The sets would miss a piece reaching outside the compared window, so the bounds are
		// checked directly as well.
		for (I const & d : D)
		{
			EXPECT_GE(d.from, a.from);
			EXPECT_LE(d.to, a.to);
		}
	}
}
