/*
 * Checks the enumeration of k-mers with their start positions, where each base takes two bits and
 * the first base is the most significant. One helper collects the callback's results and another
 * recomputes every window from scratch, so the two lists must agree in content and order. A window
 * holding a non-base yields nothing, and a range on the shifted code can select k-mers by their
 * leading bases.
 */
#include <tarvic/clustering/KmerBase.hpp>
#include <tarvic/fastx/DNABaseCodes.hpp>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

using tarvic::clustering::KmerBase;
using tarvic::fastx::SingleWordDNABitBuffer;

typedef std::vector<std::pair<uint64_t, uint64_t> > Hits;

namespace
{
	Hits enumerate(std::string const & s, unsigned const k, uint64_t low = 0, uint64_t high = ~uint64_t(0), uint64_t shift = 0)
	{
		KmerBase const K;
		SingleWordDNABitBuffer B(k);
		Hits H;
		K.kmerCallbackPosForwardOnly(s.c_str(), s.size(), [&](uint64_t code, uint64_t pos) { H.emplace_back(code, pos); },
			B, k, low, high, shift);
		return H;
	}

	Hits brute(std::string const & s, unsigned const k, uint64_t low, uint64_t high, uint64_t shift)
	{
		Hits H;
		// Adding k to j instead of subtracting it from the size keeps a sequence shorter than k
		// from wrapping the unsigned value.
		for (uint64_t j = 0; j + k <= s.size(); ++j)
		{
			uint64_t code = 0;
			bool ok = true;
			for (unsigned i = 0; i < k; ++i)
			{
				uint8_t const c = tarvic::fastx::mapChar(s[j + i]);
				ok = ok && c < 4;
				code = (code << 2) | (c & 3);
			}
			// The range applies to the code after the shift, but the full code is reported.
			uint64_t const lead = code >> shift;
			if (ok && lead >= low && lead <= high)
				H.emplace_back(code, j);
		}
		return H;
	}
}

TEST(KmerBase, Tables)
{
	KmerBase const K;
	ASSERT_EQ(K.E.size(), 256u);
	for (unsigned i = 0; i < 256; ++i)
	{
		uint8_t const c = tarvic::fastx::mapChar(static_cast<char>(i));
		// E flags non-bases with 1, while S and R hold 0 for them. A 0 in those two tables
		// therefore does not prove a valid base.
		EXPECT_EQ(K.E[i], c < 4 ? 0u : 1u) << i;
		EXPECT_EQ(K.S[i], c < 4 ? c : 0) << i;
		EXPECT_EQ(K.R[i], c < 4 ? 3 - c : 0) << i;
	}
}

TEST(KmerBase, Examples)
{
	// ACG is 0*16 + 1*4 + 2 = 6, CGT is 16 + 8 + 3 = 27 and GTA is 32 + 12 + 0 = 44.
	EXPECT_EQ(enumerate("ACGTA", 3), (Hits{{6, 0}, {27, 1}, {44, 2}}));
	EXPECT_EQ(enumerate("acgta", 3), (Hits{{6, 0}, {27, 1}, {44, 2}}));
	// The windows CN and NG are dropped, which leaves AC at 0 and GT at 3.
	EXPECT_EQ(enumerate("ACNGT", 2), (Hits{{1, 0}, {11, 3}}));
	EXPECT_EQ(enumerate("AC", 3), Hits{});
	EXPECT_EQ(enumerate("", 1), Hits{});
	EXPECT_EQ(enumerate("ACG", 3), (Hits{{6, 0}}));
	// first base selected through shift 2k - 2: only k-mers starting with C or G
	EXPECT_EQ(enumerate("ACGTA", 3, 1, 2, 4), (Hits{{27, 1}, {44, 2}}));
	EXPECT_EQ(enumerate("ACGTA", 3, 0, 0, 4), (Hits{{6, 0}}));
	// bytes with the high bit set are not bases
	EXPECT_EQ(enumerate("A\xC1G", 1), (Hits{{0, 0}, {2, 2}}));
}

TEST(KmerBase, RandomSequencesAgreeWithBruteForce)
{
	std::mt19937_64 rng(5);
	std::string const alphabet = "ACGTacgtN-";
	// A k of 32 fills all 64 bits of the code, the largest length that fits.
	for (unsigned k : {1u, 2u, 7u, 31u, 32u})
		for (unsigned run = 0; run < 20; ++run)
		{
			std::string s(rng() % 200, 'A');
			bool const withN = run % 2;
			for (char & c : s)
				c = alphabet[rng() % (withN ? alphabet.size() : 8)];
			// This shift leaves just the first base; it is 0 for k = 1 and 62 for k = 32.
			unsigned const shift = 2 * k - 2;
			uint64_t const low = rng() % 4, high = low + rng() % 4;
			EXPECT_EQ(enumerate(s, k), brute(s, k, 0, ~uint64_t(0), 0)) << k << " " << s;
			EXPECT_EQ(enumerate(s, k, low, high, shift), brute(s, k, low, high, shift)) << k << " " << s;
		}
}
