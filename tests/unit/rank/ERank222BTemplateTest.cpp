/*
 * Checks a rank and select directory over bit vectors held in 64-bit words, where position 0 is
 * the top bit of word 0. One helper compares the directory with a plain walk over the bits, and
 * the tests add fixed values for word popcounts and for the directory's own entries. rankm1(i)
 * counts the ones strictly before i, while select1(k) gives the position of the one with
 * zero-based number k, or n when there is none.
 */
#include <tarvic/rank/ERank222BTemplate.hpp>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using tarvic::rank::ERank222B;
using tarvic::rank::ERankBase;

namespace
{
	bool bitAt(std::vector<uint64_t> const & W, uint64_t const i) { return (W[i / 64] >> (63 - i % 64)) & 1; }

	// Checks every rank and every select against a walk over the bits.
	void checkAll(std::vector<uint64_t> const & W)
	{
		uint64_t const n = W.size() * 64;
		ERank222B const R(W.data(), n);
		std::vector<uint64_t> ones;
		for (uint64_t i = 0; i < n; ++i)
		{
			ASSERT_EQ(R.rankm1(i), ones.size()) << i;
			if (bitAt(W, i))
				ones.push_back(i);
		}
		for (uint64_t k = 0; k < ones.size(); ++k)
			ASSERT_EQ(R.select1(k), ones[k]) << k;
		EXPECT_EQ(R.select1(ones.size()), n);
		EXPECT_EQ(R.select1(ones.size() + 100), n);
	}
}

TEST(ERank222B, PopCounts)
{
	uint64_t const w = 0xA000000000000001ull; // positions 0, 2 and 63
	EXPECT_EQ(ERankBase::popcount8(w), 3u);
	// popcount8 counts the bit at the given position too, popcount8m1 stops before it: at position
	// 63 they give 3 and 2.
	EXPECT_EQ(ERankBase::popcount8(w, 0), 1u);
	EXPECT_EQ(ERankBase::popcount8(w, 1), 1u);
	EXPECT_EQ(ERankBase::popcount8(w, 2), 2u);
	EXPECT_EQ(ERankBase::popcount8(w, 62), 2u);
	EXPECT_EQ(ERankBase::popcount8(w, 63), 3u);
	EXPECT_EQ(ERankBase::popcount8m1(w, 0), 0u);
	EXPECT_EQ(ERankBase::popcount8m1(w, 1), 1u);
	EXPECT_EQ(ERankBase::popcount8m1(w, 3), 2u);
	EXPECT_EQ(ERankBase::popcount8m1(w, 63), 2u);
	EXPECT_EQ(ERankBase::popcount8m1(~uint64_t(0), 63), 63u);
}

TEST(ERank222B, AllOnesDirectory)
{
	std::vector<uint64_t> const W(131072 / 64, ~uint64_t(0));
	ERank222B const R(W.data(), 131072);
	// Superblocks span 65536 bits and miniblocks 64. S counts from the start of the vector, M from
	// the start of its superblock, so M[1023] is 1023 * 64 = 65472 and M[1024] falls back to 0.
	EXPECT_EQ(R.numsuper, 2u);
	EXPECT_EQ(R.nummini, 2048u);
	EXPECT_EQ(R.S[0], 0u);
	EXPECT_EQ(R.S[1], 65536u);
	EXPECT_EQ(R.M[1023], 65472u);
	EXPECT_EQ(R.M[1024], 0u);
	EXPECT_EQ(R.rankm1(0), 0u);
	EXPECT_EQ(R.rankm1(65536), 65536u);
	EXPECT_EQ(R.rankm1(131071), 131071u);
	EXPECT_EQ(R.select1(131071), 131071u);
	EXPECT_EQ(R.select1(131072), 131072u);
}

TEST(ERank222B, NotAMultipleOf64)
{
	std::vector<uint64_t> const W(2, 0);
	try
	{
		ERank222B R(W.data(), 100);
		ADD_FAILURE();
	}
	catch (std::runtime_error const & ex)
	{
		EXPECT_EQ(std::string(ex.what()), "Rank::ERank222BTemplate: n is not multiple of miniblock size 64.");
	}
	ERank222B const E(W.data(), 0);
	EXPECT_EQ(E.select1(0), 0u);
}

TEST(ERank222B, RandomAgreesWithBruteForce)
{
	std::mt19937_64 rng(3);
	// sizes around superblock boundaries; densities from sparse to full
	for (uint64_t words : {1u, 2u, 1023u, 1024u, 1025u, 3000u})
		for (unsigned density : {0u, 1u, 8u, 32u, 63u, 64u})
		{
			std::vector<uint64_t> W(words, 0);
			for (uint64_t & w : W)
				for (unsigned b = 0; b < 64; ++b)
					if (rng() % 64 < density)
						w |= uint64_t(1) << b;
			checkAll(W);
		}
}

TEST(ERank222B, ReinitReusesAndShrinks)
{
	std::vector<uint64_t> A(2048, ~uint64_t(0)), B(1, 0x8000000000000000ull);
	ERank222B R(A.data(), A.size() * 64);
	R.init(B.data(), 64);
	// The second init covers one word only: S may keep its two old entries, but lookups past the
	// last one must give the new n, 64.
	EXPECT_EQ(R.numsuper, 1u);
	EXPECT_EQ(R.select1(0), 0u);
	EXPECT_EQ(R.select1(1), 64u);
	EXPECT_EQ(R.rankm1(63), 1u);
	EXPECT_GE(R.S.size(), 2u);
}
