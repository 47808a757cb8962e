#include <tarvic/bitbtree/BitBTree.hpp>

#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <vector>

typedef tarvic::bitbtree::BitBTree<8, 8> tree_type;

TEST(BitBTree, ShapeOfSmallTrees)
{
	tree_type T(1000, false);
	EXPECT_EQ(T.depth, 1u);
	EXPECT_EQ(T.size(), 1000u);
	EXPECT_EQ(T.count1(), 0u);
	EXPECT_FALSE(tree_type::isLeaf(T.root));
	auto const & I = T.innerallocator->get(T.root);
	ASSERT_EQ(I.dataFilled, 2u);
	EXPECT_EQ(I.D[0].bits, 512u);
	EXPECT_EQ(I.D[1].bits, 488u);
	EXPECT_TRUE(tree_type::isLeaf(I.D[0].node));

	// one leaf: no inner node at all
	tree_type S(512, true);
	EXPECT_EQ(S.depth, 0u);
	EXPECT_TRUE(tree_type::isLeaf(S.root));
	EXPECT_EQ(S.count1(), 512u);

	// 17 leaves need two levels
	tree_type D(17 * 512, true);
	EXPECT_EQ(D.depth, 2u);
	EXPECT_EQ(D.count1(), 17u * 512u);
	EXPECT_EQ(D.select1(17 * 512 - 1), 17u * 512u - 1);

	tree_type E(0, false);
	EXPECT_TRUE(E.empty);
	EXPECT_EQ(E.size(), 0u);
	EXPECT_EQ(E.count1(), 0u);
	EXPECT_FALSE(E.hasNext1());
	EXPECT_THROW(E.inverseSelect1(0), std::out_of_range);
}

TEST(BitBTree, NextWrapsAround)
{
	tree_type T(1000, false);
	EXPECT_TRUE(T.setBitQuick(10, true));
	EXPECT_TRUE(T.setBitQuick(900, true));
	EXPECT_EQ(T.next1(0), 10u);
	EXPECT_EQ(T.next1(10), 10u);
	EXPECT_EQ(T.next1(11), 900u);
	EXPECT_EQ(T.next1(901), 10u);
	EXPECT_EQ(T.inverseSelect1(900), std::make_pair(true, uint64_t(2)));
	EXPECT_EQ(T.inverseSelect1(899), std::make_pair(false, uint64_t(1)));

	// setting a bit to its value changes nothing
	EXPECT_FALSE(T.setBitQuick(10, true));
	EXPECT_FALSE(T.setBitQuick(11, false));
	EXPECT_EQ(T.count1(), 2u);
	EXPECT_EQ(T.innerallocator->get(T.root).D[0].ones, 1u);

	EXPECT_THROW(T.select1(2), std::out_of_range);
	EXPECT_THROW(T.inverseSelect1(1000), std::out_of_range);
}

TEST(BitBTree, AllSetConstruction)
{
	tree_type T(1300, true);
	EXPECT_EQ(T.count1(), 1300u);
	EXPECT_EQ(T.inverseSelect1(1299), std::make_pair(true, uint64_t(1300)));
	EXPECT_EQ(T.select1(700), 700u);
	EXPECT_TRUE(T.setBitQuick(700, false));
	EXPECT_EQ(T.next1(700), 701u);
	EXPECT_EQ(T.select1(700), 701u);
}

// random operation sequences against a plain vector of bits
TEST(BitBTree, AgreesWithNaiveModel)
{
	std::mt19937_64 rng(42);
	for (uint64_t n : {1ull, 511ull, 513ull, 8192ull, 8193ull, 140000ull})
	{
		tree_type T(n, false);
		std::vector<bool> M(n, false);
		uint64_t ones = 0;
		for (unsigned int op = 0; op < 4000; ++op)
		{
			uint64_t const i = rng() % n;
			switch (rng() % 4)
			{
				case 0:
				case 1:
				{
					bool const b = rng() % 3 != 0;
					bool const changed = M[i] != b;
					ASSERT_EQ(T.setBitQuick(i, b), changed);
					if (changed)
					{
						ones += b ? 1 : -1;
						M[i] = b;
					}
					ASSERT_EQ(T.count1(), ones);
					break;
				}
				case 2:
				{
					uint64_t r = 0;
					for (uint64_t j = 0; j <= i; ++j)
						r += M[j];
					ASSERT_EQ(T.inverseSelect1(i), std::make_pair(bool(M[i]), r));
					if (ones)
					{
						// the one bit of a random rank, found by walking the model
						uint64_t const want = rng() % ones;
						uint64_t j = 0, seen = 0;
						for (;; ++j)
							if (M[j] && seen++ == want)
								break;
						ASSERT_EQ(T.select1(want), j);
						ASSERT_EQ(T.select1(0), T.next1(0));
					}
					break;
				}
				case 3:
				{
					if (!ones)
						break;
					uint64_t j = i;
					while (!M[j])
						j = (j + 1) % n;
					ASSERT_EQ(T.next1(i), j) << "n=" << n << " i=" << i;
					break;
				}
			}
		}
	}
}

namespace
{
	// next1 against a plain bit vector: every start position of sets of a given density, so
	// that the answer is in the same word, a later word of the leaf, a later subtree at each
	// level, or before the start (wrap-around)
	template<typename T>
	void checkNext1(uint64_t const n, double const density, uint64_t const seed)
	{
		std::mt19937_64 rng(seed);
		T tree(n, false);
		std::vector<bool> M(n, false);
		std::bernoulli_distribution bit(density);
		for (uint64_t i = 0; i < n; ++i)
			if (bit(rng))
			{
				M[i] = true;
				tree.setBitQuick(i, true);
			}
		// at least one bit, at a random place
		uint64_t const any = rng() % n;
		M[any] = true;
		tree.setBitQuick(any, true);

		// the answer for i is the first set bit at or after i, else the first of all
		std::vector<uint64_t> want(n);
		uint64_t nextset = n;
		for (uint64_t i = n; i--;)
		{
			if (M[i])
				nextset = i;
			want[i] = nextset;
		}
		for (uint64_t i = 0; i < n; ++i)
			if (want[i] == n)
				want[i] = want[0];

		uint64_t const step = n > 20000 ? 7 : 1;
		for (uint64_t i = 0; i < n; i += step)
			ASSERT_EQ(tree.next1(i), want[i]) << "n=" << n << " density=" << density << " i=" << i;
		ASSERT_EQ(tree.next1(n - 1), want[n - 1]);
	}
}

TEST(BitBTree, NextMatchesBitVector)
{
	// 1 leaf; 2 leaves; 16 leaves (one full node); 17 (two levels); 3 levels with a short end
	for (uint64_t n : {1ull, 100ull, 512ull, 1000ull, 8192ull, 8193ull, 17ull * 512, 300000ull})
		for (double d : {0.0, 0.00002, 0.001, 0.05, 0.5, 1.0})
			checkNext1<tree_type>(n, d, n * 31 + static_cast<uint64_t>(d * 1000));
}

TEST(BitBTree, NextMatchesBitVectorOddBlockSizes)
{
	// 128-bit leaves and 6 children per node: child positions are found by division
	typedef tarvic::bitbtree::BitBTree<3, 2> odd_tree_type;
	for (uint64_t n : {1ull, 127ull, 128ull, 129ull, 768ull, 769ull, 5000ull, 40000ull})
		for (double d : {0.0, 0.001, 0.1, 1.0})
			checkNext1<odd_tree_type>(n, d, n + static_cast<uint64_t>(d * 100));

	// set and clear agree with the model in the odd shape too
	odd_tree_type T(5000, false);
	std::vector<bool> M(5000, false);
	std::mt19937_64 rng(7);
	for (unsigned int op = 0; op < 3000; ++op)
	{
		uint64_t const i = rng() % 5000;
		bool const b = rng() % 2;
		ASSERT_EQ(T.setBitQuick(i, b), M[i] != b);
		M[i] = b;
		uint64_t r = 0;
		for (uint64_t j = 0; j <= i; ++j)
			r += M[j];
		ASSERT_EQ(T.inverseSelect1(i), std::make_pair(bool(M[i]), r));
	}
}

TEST(BitBTree, NextAfterClearingFollowsTheCounts)
{
	// clearing the only bit of a subtree must send next1 past it, and to the start when it
	// was the last one
	tree_type T(300000, false);
	for (uint64_t p : {5ull, 9000ull, 140000ull, 299999ull})
		T.setBitQuick(p, true);
	EXPECT_EQ(T.next1(6), 9000u);
	T.setBitQuick(9000, false);
	EXPECT_EQ(T.next1(6), 140000u);
	T.setBitQuick(140000, false);
	EXPECT_EQ(T.next1(6), 299999u);
	T.setBitQuick(299999, false);
	EXPECT_EQ(T.next1(6), 5u);
	EXPECT_EQ(T.next1(5), 5u);
	EXPECT_EQ(T.next1(0), 5u);
	EXPECT_THROW(T.next1(300000), std::out_of_range);
}

TEST(BitBTree, GetBitAndPrefetchFollowTheBits)
{
	std::mt19937_64 rng(9);
	for (uint64_t n : {1ull, 600ull, 9000ull, 300000ull})
	{
		tree_type T(n, false);
		std::vector<bool> M(n, false);
		for (unsigned int op = 0; op < 3000; ++op)
		{
			uint64_t const i = rng() % n;
			bool const b = rng() % 2;
			T.prefetch(i);
			T.prefetch(n + i); // beyond the tree: ignored
			T.setBitQuick(i, b);
			M[i] = b;
			uint64_t const j = rng() % n;
			ASSERT_EQ(T.getBit(j), bool(M[j]));
			ASSERT_EQ(T.getBit(i), b);
		}
		EXPECT_THROW(T.getBit(n), std::out_of_range);
		EXPECT_TRUE(T.inorder);
	}
}
