/*
 * Checks a fixed-size bit set made of 64-bit words, using a vector of bools or a bit-by-bit count
 * as the reference. Bit i lies in word i / 64 at position i % 64, counted from the low end.
 */
#include <tarvic/uint/UInt.hpp>

#include <gtest/gtest.h>
#include <random>
#include <vector>

using tarvic::uint::UInt;

TEST(UInt, LeastSignificantBitFirst)
{
	UInt<8> U;
	for (unsigned int i = 0; i < 8; ++i)
		EXPECT_EQ(U.A[i], 0u);
	U.setBit(0, true);
	// Bit 65 is bit 1 of word 1, which gives that word the value 2.
	U.setBit(65, true);
	U.setBit(511, true);
	EXPECT_EQ(U.A[0], 1u);
	EXPECT_EQ(U.A[1], 2u);
	EXPECT_EQ(U.A[7], 0x8000000000000000ull);
	EXPECT_TRUE(U.getBit(65));
	EXPECT_FALSE(U.getBit(64));
	U.setBit(65, false);
	EXPECT_EQ(U.A[1], 0u);
	EXPECT_EQ(UInt<8>::popcnt(0xF0F0ull), 8u);
}

TEST(UInt, RankAndSelectAgreeWithModel)
{
	std::mt19937_64 rng(7);
	for (unsigned int round = 0; round < 50; ++round)
	{
		UInt<8> U;
		std::vector<bool> M(512, false);
		// Densities run from 1 to 10 out of 10, so every tenth round sets all 512 bits.
		unsigned int const density = 1 + round % 10;
		for (unsigned int i = 0; i < 512; ++i)
			if (rng() % 10 < density)
			{
				U.setBit(i, true);
				M[i] = true;
			}
		uint64_t r = 0;
		std::vector<uint64_t> pos;
		for (unsigned int i = 0; i < 512; ++i)
		{
			if (M[i])
			{
				++r;
				pos.push_back(i);
			}
			// The rank includes bit i itself, since r was raised before this comparison.
			ASSERT_EQ(U.rank1(i), r) << i;
		}
		// Select counts from 0: j = 0 asks for the first set bit.
		for (uint64_t j = 0; j < pos.size(); ++j)
			ASSERT_EQ(U.select1(j), pos[j]);
	}
}

TEST(UInt, PopcountCountsEveryBit)
{
	EXPECT_EQ(UInt<1>::popcnt(0), 0u);
	EXPECT_EQ(UInt<1>::popcnt(~0ull), 64u);
	EXPECT_EQ(UInt<1>::popcnt(0x8000000000000001ull), 2u);
	std::mt19937_64 rng(3);
	for (unsigned int i = 0; i < 2000; ++i)
	{
		uint64_t const v = rng() & rng();
		unsigned int c = 0;
		for (unsigned int b = 0; b < 64; ++b)
			c += (v >> b) & 1;
		ASSERT_EQ(UInt<1>::popcnt(v), c) << v;
	}
}
