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
