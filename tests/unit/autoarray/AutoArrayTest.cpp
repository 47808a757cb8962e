/*
 * Exercises an array that keeps a process-wide count of allocated bytes and refuses to pass a
 * global limit. The tests read the counter before and after each scope, so they expect exact byte
 * differences rather than totals. Growth through bump, push and resize is checked for the new size
 * and the kept contents. Tests that lower the limit must put the old value back, because the
 * counter and limit are shared by all arrays in the process.
 */
#include <tarvic/autoarray/AutoArray.hpp>
#include <gtest/gtest.h>

using tarvic::autoarray::AutoArray;
using tarvic::autoarray::AutoArray_memusage;
using tarvic::autoarray::AutoArray_maxmem;

TEST(AutoArray, CountsBytesAndHandsOver)
{
	uint64_t const before = AutoArray_memusage.load();
	{
		AutoArray<uint64_t> A(10);
		EXPECT_EQ(AutoArray_memusage.load(), before + 80);
		// B takes over A's block here: A drops to size 0 and the counter stays at 80 bytes (10
		// elements of 8) instead of rising to 160.
		AutoArray<uint64_t> B(A);
		EXPECT_EQ(A.size(), 0u);
		EXPECT_EQ(B.size(), 10u);
		EXPECT_EQ(AutoArray_memusage.load(), before + 80);
		for (auto v : B)
			EXPECT_EQ(v, 0u);
	}
	EXPECT_EQ(AutoArray_memusage.load(), before);
}

TEST(AutoArray, BumpGrowth)
{
	AutoArray<int> A;
	A.bump();
	EXPECT_EQ(A.size(), 1u);
	A.bump();
	EXPECT_EQ(A.size(), 2u);
	A.bump();
	EXPECT_EQ(A.size(), 4u);
	A.bump();
	EXPECT_EQ(A.size(), 8u);
	AutoArray<int> B(1);
	// Even from size 1 with the arguments 3 and 2, the array must gain an element.
	B.bump(3, 2);
	EXPECT_EQ(B.size(), 2u);
}

TEST(AutoArray, LimitRefusesAndRestoresCounter)
{
	uint64_t const oldmax = AutoArray_maxmem.load();
	AutoArray_maxmem = AutoArray_memusage.load() + 100;
	uint64_t const before = AutoArray_memusage.load();
	// The request needs 800 bytes while only 100 are left below the limit.
	EXPECT_THROW((AutoArray<uint64_t>(100)), tarvic::exception::TarvicException);
	EXPECT_EQ(AutoArray_memusage.load(), before);
	AutoArray_maxmem = oldmax;
}

TEST(AutoArray, AtChecksBoundsAndResizeKeepsPrefix)
{
	AutoArray<int, tarvic::autoarray::alloc_type_c> A(4);
	for (int i = 0; i < 4; ++i)
		A[i] = i + 1;
	EXPECT_THROW(A.at(4), tarvic::exception::TarvicException);
	A.resize(2);
	EXPECT_EQ(A.size(), 2u);
	EXPECT_EQ(A[0], 1);
	EXPECT_EQ(A[1], 2);
	uint64_t cnt = 2;
	// The count equals the array size, so this push has to grow the array before it stores 9.
	A.push(cnt, 9);
	EXPECT_EQ(cnt, 3u);
	EXPECT_EQ(A[2], 9);
}

TEST(AutoArray, RefusedGrowthLeavesArrayAndCounters)
{
	AutoArray<uint32_t> A(4);
	A[3] = 7;
	uint64_t const oldmax = AutoArray_maxmem.load();
	uint64_t const before = AutoArray_memusage.load();
	AutoArray_maxmem = before + 8;
	EXPECT_THROW(A.resize(1000), tarvic::exception::TarvicException);
	AutoArray_maxmem = oldmax;
	EXPECT_EQ(AutoArray_memusage.load(), before);
	EXPECT_EQ(A.size(), 4u);
	EXPECT_EQ(A[3], 7u);
}

// An element count whose byte size does not fit 64 bits is refused before anything is
// allocated or counted; a wrapped size would give a tiny block that claims a huge length.
TEST(AutoArray, ByteSizeOverflowIsRefused)
{
	uint64_t const before = AutoArray_memusage.load();
	struct Case { uint64_t n; char const * what; };
	Case const cases[] = {
		{ (uint64_t(1) << 61), "exactly 2^64 bytes" },
		{ (uint64_t(1) << 62) + 1, "wraps to 8 bytes" },
		{ ~uint64_t(0), "largest count" },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.what);
		EXPECT_THROW((AutoArray<uint64_t, tarvic::autoarray::alloc_type_c>(c.n, false)), tarvic::exception::TarvicException);
		EXPECT_THROW((AutoArray<uint64_t>(c.n, false)), tarvic::exception::TarvicException);
		AutoArray<uint64_t, tarvic::autoarray::alloc_type_c> A(2);
		A[1] = 5;
		EXPECT_THROW(A.resize(c.n), tarvic::exception::TarvicException);
		EXPECT_EQ(A.size(), 2u);
		EXPECT_EQ(A[1], 5u);
		// Only A's two elements of 8 bytes are counted; the three refused requests left nothing
		// behind.
		EXPECT_EQ(AutoArray_memusage.load(), before + 16);
	}
	EXPECT_EQ(AutoArray_memusage.load(), before);
}
