/*
 * Checks integer helpers and closed intervals against small tables of worked values, with the
 * edges of the 64-bit range included.
 */
#include <tarvic/math/IntegerInterval.hpp>
#include <tarvic/math/iabs.hpp>
#include <tarvic/math/ilog.hpp>
#include <tarvic/math/nextTwoPow.hpp>
#include <tarvic/math/numbits.hpp>
#include <gtest/gtest.h>

#include <limits>

using namespace tarvic::math;

TEST(IntegerMath, LogsBitsAndPowers)
{
	// 5 is binary 101: three bits, logarithm 2, next power 8, while 8 is a power already and
	// stays. Zero gives logarithm 0 and power 1. Above 2^63 the next power does not fit into 64
	// bits and the result is 0.
	struct { uint64_t x; unsigned bits; unsigned log; uint64_t pow; } const cases[] = {
		{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 2, 1, 2}, {3, 2, 1, 4}, {5, 3, 2, 8}, {8, 4, 3, 8}, {9, 4, 3, 16},
		{uint64_t(1) << 63, 64, 63, uint64_t(1) << 63},
		{(uint64_t(1) << 63) + 1, 64, 63, 0},
	};
	for (auto const & c : cases)
	{
		EXPECT_EQ(numbits(c.x), c.bits) << c.x;
		EXPECT_EQ(ilog(c.x), c.log) << c.x;
		EXPECT_EQ(nextTwoPow(c.x), c.pow) << c.x;
	}
	EXPECT_EQ(iabs(-5), 5);
	EXPECT_EQ(iabs(5), 5);
	EXPECT_EQ(iabs(0), 0);
	EXPECT_EQ(iabs(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max());
	// This is the lowest value whose absolute value still fits int64_t.
	EXPECT_EQ(iabs(-std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max());
}

TEST(IntegerInterval, Intersection)
{
	// Both ends belong to the interval, so (1,3) and (3,4) share the point 3. An interval with
	// from above to, such as (5,1), is empty.
	typedef IntegerInterval<int64_t> I;
	struct { I a; I b; I expect; } const cases[] = {
		{I(1, 5), I(3, 9), I(3, 5)},
		{I(3, 9), I(1, 5), I(3, 5)},
		{I(1, 2), I(3, 4), I::empty()},
		{I(1, 3), I(3, 4), I(3, 3)},
		{I(1, 10), I(4, 6), I(4, 6)},
		{I(-5, -1), I(-3, 7), I(-3, -1)},
		{I(1, 5), I::empty(), I::empty()},
		{I(5, 1), I(0, 9), I::empty()},
	};
	for (auto const & c : cases)
	{
		I const r = I::intersection(c.a, c.b);
		EXPECT_EQ(r.isEmpty(), c.expect.isEmpty()) << c.a << " " << c.b;
		if (!c.expect.isEmpty())
		{
			EXPECT_EQ(r.from, c.expect.from) << c.a << " " << c.b;
			EXPECT_EQ(r.to, c.expect.to) << c.a << " " << c.b;
		}
		else
		{
			// Empty results have the bounds of empty(), whichever inputs led to them.
			EXPECT_EQ(r.from, I::empty().from);
			EXPECT_EQ(r.to, I::empty().to);
		}
		EXPECT_EQ(c.a.intersection(c.b).isEmpty(), r.isEmpty());
	}
	EXPECT_TRUE(I::empty().isEmpty());
	EXPECT_FALSE(I().isEmpty());

	typedef IntegerInterval<uint64_t> U;
	EXPECT_TRUE(U::empty().isEmpty());
	U const u = U::intersection(U(0, 10), U(10, 20));
	EXPECT_EQ(u.from, 10u);
	EXPECT_EQ(u.to, 10u);
}
