/*
 * Checks a bit vector whose set and erase return the bit's previous value and whose rank and
 * select answer from a directory built by setupIndex. The directory is a snapshot, so each test
 * calls setupIndex after its changes and before it queries. It covers whole words, which makes the
 * result for a missing one the padded length, not the requested number of bits.
 */
#include <tarvic/bitio/IndexedBitVector.hpp>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using tarvic::bitio::IndexedBitVector;

TEST(IndexedBitVector, SetEraseAndDirectory)
{
	// 100 bits: the directory runs over two whole words
	IndexedBitVector B(100, 0);
	EXPECT_EQ(B.wordCount(), 2u);
	EXPECT_FALSE(B.set(0));
	EXPECT_TRUE(B.set(0));
	EXPECT_FALSE(B.set(63));
	EXPECT_FALSE(B.set(64));
	EXPECT_FALSE(B.set(99));
	EXPECT_EQ(B.getWords()[0], 0x8000000000000001ull);
	// Bit 99 is bit 35 of word 1, counted from the top, hence the shift by 63 - 35 = 28.
	EXPECT_EQ(B.getWords()[1], 0x8000000000000000ull | (1ull << (63 - 35)));
	EXPECT_TRUE(B.erase(63));
	EXPECT_FALSE(B.erase(63));
	EXPECT_TRUE(B.get(64));
	EXPECT_FALSE(B.get(63));

	B.setupIndex();
	EXPECT_EQ(B.R->n, 128u);
	EXPECT_EQ(B.rankm1(0), 0u);
	EXPECT_EQ(B.rankm1(1), 1u);
	EXPECT_EQ(B.rankm1(64), 1u);
	EXPECT_EQ(B.rankm1(65), 2u);
	EXPECT_EQ(B.rankm1(100), 3u);
	EXPECT_EQ(B.select1(0), 0u);
	EXPECT_EQ(B.select1(1), 64u);
	EXPECT_EQ(B.select1(2), 99u);
	EXPECT_EQ(B.select1(3), 128u);

	// the plain two-argument set of the bit vector is still there; a rebuilt directory sees it
	B.set(10, true);
	B.setupIndex();
	EXPECT_EQ(B.select1(1), 10u);

	IndexedBitVector P(10, 2);
	P.set(9);
	P.setupIndex();
	// Ten bits need one word and the second constructor argument adds two more: 3 * 64 = 192.
	EXPECT_EQ(P.R->n, 192u);
	EXPECT_EQ(P.select1(0), 9u);
	EXPECT_EQ(P.select1(1), 192u);
}

TEST(IndexedBitVector, RandomAgreesWithBruteForce)
{
	std::mt19937_64 rng(41);
	for (uint64_t n : {1u, 64u, 65u, 1000u, 70000u})
	{
		IndexedBitVector B(n, 0);
		std::vector<bool> ref(n, false);
		for (uint64_t i = 0; i < n / 2 + 1; ++i)
		{
			uint64_t const p = rng() % n;
			bool const setIt = rng() % 4 != 0;
			// Positions repeat, so bits already set are set again and clear ones erased; the
			// returned old value must match the model each time.
			bool const old = setIt ? B.set(p) : B.erase(p);
			EXPECT_EQ(old, ref[p]);
			ref[p] = setIt;
		}
		B.setupIndex();
		uint64_t r = 0;
		std::vector<uint64_t> ones;
		for (uint64_t i = 0; i < n; ++i)
		{
			ASSERT_EQ(B.rankm1(i), r) << n << " " << i;
			if (ref[i])
			{
				ones.push_back(i);
				++r;
			}
		}
		for (uint64_t k = 0; k < ones.size(); ++k)
			ASSERT_EQ(B.select1(k), ones[k]);
		EXPECT_EQ(B.select1(ones.size()), B.wordCount() * 64);
	}
}
