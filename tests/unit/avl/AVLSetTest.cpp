/*
 * Checks a balanced search tree, stored in an index-linked node array, against its own invariants
 * and against std::set. The helpers walk the raw nodes recursively and return the keys in order,
 * so one call validates structure and yields contents to compare. Fixed cases cover empty sets,
 * ranks, bounds, slot reuse and erasure of an inner node. The random test then mixes inserts,
 * searches and erasures over small and large key ranges. Keys are pairs, so ordering falls to the
 * second number when the first ones are equal.
 */
#include <tarvic/avl/AVLSet.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
	typedef std::pair<uint64_t, uint64_t> key_type;
	typedef tarvic::avl::AVLSet<key_type> set_type;
	constexpr uint64_t null = set_type::nullIndex;

	// Checks every invariant of the subtree at i (order, balance, height, size, parent links) and
	// returns its height; keys are collected in order.
	int checkSubtree(set_type const & S, uint64_t const i, uint64_t const parent, std::vector<key_type> & keys)
	{
		// An absent child has height 0, so a leaf gets height 1.
		if (i == null)
			return 0;
		auto const & N = S.nodes[i];
		EXPECT_EQ(N.p, parent) << "parent link of node " << i;
		// The left subtree is visited before the node's key is appended, and the right one after.
		// That makes keys.back() the in-order predecessor when the order is checked.
		int const hl = checkSubtree(S, N.l, i, keys);
		if (!keys.empty())
		{
			EXPECT_TRUE(keys.back() < N.key) << "order at node " << i;
		}
		keys.push_back(N.key);
		int const hr = checkSubtree(S, N.r, i, keys);
		EXPECT_LE(std::abs(hr - hl), 1) << "balance at node " << i;
		EXPECT_EQ(N.h, std::max(hl, hr) + 1) << "height at node " << i;
		// The stored size must count the node itself and both subtrees, with an absent child
		// adding 0. Access by rank depends on these sizes.
		EXPECT_EQ(N.n, S.getN(N.l) + S.getN(N.r) + 1) << "size at node " << i;
		return N.h;
	}

	std::vector<key_type> checkTree(set_type const & S)
	{
		std::vector<key_type> keys;
		// The root must have null as its parent link, which is what is passed here.
		checkSubtree(S, S.root, null, keys);
		EXPECT_EQ(keys.size(), S.size());
		EXPECT_EQ(S.empty(), keys.empty());
		return keys;
	}

	std::vector<key_type> iterated(set_type const & S)
	{
		std::vector<key_type> keys;
		for (auto it = S.begin(); it != S.end(); ++it)
			keys.push_back(*it);
		return keys;
	}
}

TEST(AVLSet, SmallSetOrderRankAndBounds)
{
	set_type S;
	EXPECT_TRUE(S.empty());
	EXPECT_TRUE(S.begin() == S.end());
	EXPECT_TRUE(S.rbegin() == S.rend());
	EXPECT_TRUE(S.lower_bound(key_type(1, 0)) == S.end());
	EXPECT_TRUE(S[0] == S.end());
	EXPECT_FALSE(S.erase(S.end()));

	EXPECT_TRUE(S.insert(key_type(5, 0)));
	EXPECT_FALSE(S.insert(key_type(5, 0)));
	EXPECT_EQ(S.size(), 1u);
	EXPECT_TRUE(S.insert(key_type(3, 1)));
	EXPECT_TRUE(S.insert(key_type(5, 2)));
	EXPECT_TRUE(S.insert(key_type(1, 3)));
	checkTree(S);

	EXPECT_EQ(S.size(), 4u);
	EXPECT_EQ(*S.begin(), key_type(1, 3));
	EXPECT_EQ(*S.rbegin(), key_type(5, 2));
	EXPECT_EQ(*S[2], key_type(5, 0));
	EXPECT_EQ(*S.index(0), key_type(1, 3));
	EXPECT_TRUE(S[4] == S.end());
	EXPECT_EQ(*S.lower_bound(key_type(5, 0)), key_type(5, 0));
	EXPECT_EQ(*S.lower_bound(key_type(4, 7)), key_type(5, 0));
	EXPECT_EQ(*S.lower_bound(key_type(0, 0)), key_type(1, 3));
	EXPECT_EQ(*S.lower_bound(key_type(5, 1)), key_type(5, 2));
	EXPECT_TRUE(S.lower_bound(key_type(6, 0)) == S.end());
	// The end positions in both directions have no key, so the arrow operator gives a null
	// pointer.
	EXPECT_EQ(S.end().operator->(), nullptr);
	EXPECT_EQ(S.rend().operator->(), nullptr);

	std::vector<key_type> const want{{1, 3}, {3, 1}, {5, 0}, {5, 2}};
	EXPECT_EQ(iterated(S), want);
	auto e = S.end();
	// Incrementing the end iterator leaves it at the end.
	++e;
	EXPECT_TRUE(e == S.end());

	// erasing the end changes nothing
	EXPECT_FALSE(S.erase(S.end()));
	EXPECT_EQ(iterated(S), want);
}

TEST(AVLSet, EraseOnlyKeyAndSlotReuse)
{
	set_type S;
	S.insert(key_type(7, 7));
	uint64_t const slot = S.root;
	EXPECT_TRUE(S.erase(S.begin()));
	EXPECT_TRUE(S.empty());
	EXPECT_EQ(S.size(), 0u);
	EXPECT_TRUE(S.begin() == S.end());
	EXPECT_TRUE(S.insert(key_type(8, 8)));
	// The erased node's slot is handed out again, so the new root has the same index as the old
	// one.
	EXPECT_EQ(S.root, slot);
	EXPECT_EQ(S.count, 1u);
	checkTree(S);
}

TEST(AVLSet, AscendingThousandStaysShallowAndHalfErased)
{
	set_type S;
	for (uint64_t i = 1; i <= 1000; ++i)
		ASSERT_TRUE(S.insert(key_type(i, 0)));
	// The smallest balanced tree of height 15 has 1596 nodes, while one of height 14 needs only
	// 986. With 1000 keys the height therefore cannot exceed 14, even for ascending input.
	EXPECT_LE(S.getHeight(S.root), 14);
	checkTree(S);

	for (uint64_t i = 2; i <= 1000; i += 2)
	{
		ASSERT_TRUE(S.erase(S.lower_bound(key_type(i, 0))));
		// Checking after each erasure catches a wrong height, size or parent link at the step that
		// caused it.
		checkTree(S);
	}
	ASSERT_EQ(S.size(), 500u);
	// Only odd numbers remain, so rank r holds 2r + 1: rank 0 is 1 and rank 499 is 999.
	for (uint64_t r = 0; r < 500; ++r)
		EXPECT_EQ(*S[r], key_type(2 * r + 1, 0)) << "rank " << r;
	// the freed slots are used before the array grows
	uint64_t const capacity = S.capacity();
	for (uint64_t i = 2; i <= 1000; i += 2)
		S.insert(key_type(i, 1));
	EXPECT_EQ(S.capacity(), capacity);
	checkTree(S);
}

TEST(AVLSet, EraseNodeWhosePredecessorIsItsLeftChild)
{
	// 20 at the root with children 10 and 30; 10 has no right child, so 10 is 20's predecessor
	set_type S;
	// This insertion order needs no rotation: 20 stays at the root and 40 hangs below 30. If 10
	// takes the place of 20, its left side is empty and its right side has height 2, so the tree
	// must also be rebalanced.
	for (uint64_t k : {20, 10, 30, 40})
		S.insert(key_type(k, 0));
	ASSERT_EQ(S.nodes[S.root].key, key_type(20, 0));
	ASSERT_EQ(S.nodes[S.nodes[S.root].l].key, key_type(10, 0));
	ASSERT_EQ(S.nodes[S.nodes[S.root].l].r, null);

	auto const keep = S.lower_bound(key_type(30, 0));
	EXPECT_TRUE(S.erase(S.lower_bound(key_type(20, 0))));
	std::vector<key_type> const want{{10, 0}, {30, 0}, {40, 0}};
	EXPECT_EQ(checkTree(S), want);
	// an iterator to another key stays valid
	EXPECT_EQ(*keep, key_type(30, 0));
}

TEST(AVLSet, RandomOperationsAgainstStdSet)
{
	std::mt19937_64 rng(23);
	// Range 8 allows just 24 distinct keys, so duplicates, hits and an empty set come up often.
	// Range 2000 gives larger trees.
	for (uint64_t range : {8, 64, 2000})
	{
		SCOPED_TRACE(range);
		set_type S;
		std::set<key_type> R;
		for (uint64_t step = 0; step < 4000; ++step)
		{
			key_type const k(rng() % range, rng() % 3);
			uint64_t const op = rng() % 8;
			if (op < 4)
				ASSERT_EQ(S.insert(k), R.insert(k).second);
			else if (op < 7)
			{
				// A lower bound need not equal k, so erasing at this position removes the next
				// larger key when k is absent.
				auto const it = S.lower_bound(k);
				auto const rt = R.lower_bound(k);
				ASSERT_EQ(it == S.end(), rt == R.end());
				if (rt != R.end())
				{
					ASSERT_EQ(*it, *rt);
					if (op == 6)
					{
						ASSERT_TRUE(S.erase(it));
						R.erase(rt);
					}
				}
			}
			else if (!R.empty())
			{
				// erase the key of a random rank
				uint64_t const r = rng() % R.size();
				auto rt = R.begin();
				std::advance(rt, r);
				ASSERT_EQ(*S[r], *rt);
				ASSERT_TRUE(S.erase(S[r]));
				R.erase(rt);
			}

			// A full check is linear in the set size, so it runs after each step only for the
			// smallest range and every 50th step otherwise.
			if (step % 50 == 0 || range == 8)
			{
				std::vector<key_type> const keys = checkTree(S);
				ASSERT_EQ(keys, std::vector<key_type>(R.begin(), R.end()));
				ASSERT_EQ(iterated(S), keys);
				for (uint64_t r = 0; r < keys.size(); ++r)
					ASSERT_EQ(*S[r], keys[r]);
				// A rank equal to the size is one past the last key and must give the end.
				ASSERT_TRUE(S[keys.size()] == S.end());
				if (!keys.empty())
				{
					ASSERT_EQ(*S.rbegin(), keys.back());
				}
			}
			ASSERT_EQ(S.size(), R.size());
		}
	}
}

TEST(AVLSet, BrokenLinkIsReported)
{
	set_type S;
	S.insert(key_type(1, 0));
	S.insert(key_type(2, 0));
	// The index 12345 is neither child of the root, so the parent and child links contradict each
	// other and both queries throw.
	EXPECT_THROW(S.isLeftChild(S.root, 12345), std::runtime_error);
	EXPECT_THROW(S.isRightChild(S.root, 12345), std::runtime_error);
	// A null parent is no contradiction: the answer is simply false.
	EXPECT_FALSE(S.isLeftChild(null, 0));
}
