/*
 * Checks a set of half-open ranges that is organised as a binary tree of nodes over the positions,
 * with each range stored at the node where it splits. The tests look at node numbers, at refused
 * and ignored input, and at search results, which are finally compared with a linear scan over
 * random ranges. The set keeps pointers to the inserted ranges, so the tests hold them in a
 * std::deque, where appending does not move existing elements.
 */
#include <tarvic/geometry/RangeSet.hpp>
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <vector>

using tarvic::geometry::RangeSet;

namespace
{
	// Covers [from, to), so a range with from >= to holds no position.
	struct Range
	{
		uint64_t from, to;
		uint64_t getFrom() const { return from; }
		uint64_t getTo() const { return to; }
	};

	// The node holding a stored range, found by its address.
	int64_t nodeOf(RangeSet<Range> const & S, Range const & R)
	{
		for (auto const & N : S.M)
			for (Range const * p : N.second)
				if (p == &R)
					return static_cast<int64_t>(N.first);
		return -1;
	}
}

TEST(RangeSet, LevelsAndPlacement)
{
	// This is the index of the highest set bit, with -1 for zero: 100 lies between 64 and 128 and
	// gives 6.
	EXPECT_EQ(RangeSet<Range>::length(0), -1);
	EXPECT_EQ(RangeSet<Range>::length(1), 0);
	EXPECT_EQ(RangeSet<Range>::length(100), 6);
	EXPECT_EQ(RangeSet<Range>::length(128), 7);
	EXPECT_EQ(RangeSet<Range>::length(~uint64_t(0)), 63);

	RangeSet<Range> S(100);
	EXPECT_EQ(S.levels, 6);
	// level-(-1) nodes come after 1 + 2 + ... + 64 = 127 inner nodes
	std::deque<Range> R = {{5, 6}, {60, 70}, {64, 70}, {0, 100}, {0, 2}, {2, 4}};
	for (auto const & r : R)
		S.insert(r);
	EXPECT_EQ(nodeOf(S, R[0]), 127 + 5);
	// The first and last positions, 60 and 69, lie on either side of 64, the middle of the root's
	// span [0, 128), so the range stays at node 0.
	EXPECT_EQ(nodeOf(S, R[1]), 0);
	// level 2: nodes 15..30, the one spanning [64, 72) is 15 + 8
	EXPECT_EQ(nodeOf(S, R[2]), 23);
	// 64 and 69 differ first in bit 2, hence level 2. Levels 6 to 3 use 1 + 2 + 4 + 8 = 15 nodes,
	// and 64 / 8 = 8 is the offset within the level.
	EXPECT_EQ(S.getNode(2, 64), 23u);
	EXPECT_EQ(nodeOf(S, R[3]), 0);
	// [0,2) splits at bit 0: level 0, node 63; [2,4) likewise node 64
	EXPECT_EQ(nodeOf(S, R[4]), 63);
	EXPECT_EQ(nodeOf(S, R[5]), 64);
	// insertion order within a node
	EXPECT_EQ(S.M.at(0), (RangeSet<Range>::list_type{&R[1], &R[3]}));
}

TEST(RangeSet, InsertErrorsAndEmptyRanges)
{
	RangeSet<Range> S(100);
	Range const bad = {10, 101}, empty = {7, 7}, reversed = {9, 3}, edge = {99, 100};
	try
	{
		S.insert(bad);
		ADD_FAILURE();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_EQ(std::string(ex.what()), "[E] RangeSet<>::insert(): interval [10,101) len 100\n");
	}
	// Ranges without positions are skipped without an error and leave no node behind.
	S.insert(empty);
	S.insert(reversed);
	EXPECT_TRUE(S.M.empty());
	S.insert(edge);
	// A query may reach past the end, although an inserted range may not.
	EXPECT_EQ(S.search(Range{0, 1000}).size(), 1u);

	RangeSet<Range> Z(0);
	EXPECT_THROW(Z.insert(Range{0, 1}), tarvic::exception::TarvicException);
	EXPECT_TRUE(Z.search(Range{0, 10}).empty());
}

TEST(RangeSet, SearchOrderAndPoint)
{
	RangeSet<Range> S(100);
	std::deque<Range> const R = {{40, 60}, {50, 51}, {0, 100}, {51, 52}, {49, 50}, {45, 55}};
	for (auto const & r : R)
		S.insert(r);
	// [51, 52) begins where the query ends and [49, 50) ends where it begins, so neither is a hit.
	RangeSet<Range>::list_type const hits = S.search(Range{50, 51});
	std::set<Range const *> const got(hits.begin(), hits.end());
	EXPECT_EQ(got, (std::set<Range const *>{&R[0], &R[1], &R[2], &R[5]}));
	// The set above would hide a range reported twice; comparing the sizes exposes it.
	EXPECT_EQ(hits.size(), got.size());
	// the root comes first
	EXPECT_EQ(hits.front(), &R[2]);
	EXPECT_TRUE(S.search(Range{50, 50}).empty());

	// search(query, out) appends
	RangeSet<Range>::list_type out = {&R[3]};
	S.search(Range{99, 100}, out);
	EXPECT_EQ(out, (RangeSet<Range>::list_type{&R[3], &R[2]}));
}

TEST(RangeSet, RandomAgreesWithBruteForce)
{
	std::mt19937_64 rng(11);
	for (unsigned run = 0; run < 200; ++run)
	{
		uint64_t const n = 1 + rng() % (run < 100 ? 70 : 5000);
		RangeSet<Range> S(n);
		std::deque<Range> R;
		unsigned const m = rng() % 60;
		for (unsigned i = 0; i < m; ++i)
		{
			// The bounds are drawn independently, so some ranges are reversed and must not be
			// found. The branch below shortens about a third of them to at most 3 positions, which
			// fills the lower levels.
			uint64_t a = rng() % (n + 1), b = rng() % (n + 1);
			if (rng() % 3 == 0)
				b = std::min<uint64_t>(n, a + rng() % 4);
			R.push_back(Range{a, b});
			S.insert(R.back());
		}
		for (unsigned q = 0; q < 30; ++q)
		{
			// queries may reach past the end of the set
			uint64_t const a = rng() % (n + 10), b = a + rng() % (q % 2 ? 5 : n + 10);
			Range const Q{a, b};
			// A multiset keeps repeats, so a range returned twice makes the comparison fail.
			std::multiset<Range const *> expected;
			for (Range const & r : R)
				if (r.from < r.to && a < b && r.from < b && a < r.to)
					expected.insert(&r);
			RangeSet<Range>::list_type const hits = S.search(Q);
			EXPECT_EQ(std::multiset<Range const *>(hits.begin(), hits.end()), expected) << n << " [" << a << "," << b << ")";
		}
	}
}
