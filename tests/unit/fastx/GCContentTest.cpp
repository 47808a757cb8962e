/*
 * Checks the GC fraction of a window that slides along a sequence, first on small worked examples
 * and then against a fresh count at each position of random sequences. The start position advances
 * to the end of the sequence, while the counted bases stay those of the last full window once it
 * no longer fits.
 */
#include <tarvic/fastx/GCContent.hpp>
#include <gtest/gtest.h>

#include <random>
#include <string>

using tarvic::fastx::GCContent;

TEST(GCContent, SlidingWindowExamples)
{
	std::string const s = "GGCCAATT";
	GCContent W(s.data(), s.data() + s.size(), 4);
	EXPECT_EQ(W.getPos(), 0u);
	EXPECT_EQ(W.midPos(), 2u);
	EXPECT_DOUBLE_EQ(W.getFrac(), 1.0);
	W.nextPos();
	// The window moved from GGCC to GCCA, so 3 of 4 bases count.
	EXPECT_DOUBLE_EQ(W.getFrac(), 0.75);
	for (int i = 0; i < 3; ++i)
		W.nextPos();
	EXPECT_EQ(W.getPos(), 4u);
	EXPECT_DOUBLE_EQ(W.getFrac(), 0.0);
	W.nextPos();
	EXPECT_EQ(W.getPos(), 5u);
	// The midpoint uses the window clipped at the end: [5, 8) gives 5 + 3 / 2 = 6, while the
	// counts are still those of AATT.
	EXPECT_EQ(W.midPos(), 6u);
	EXPECT_DOUBLE_EQ(W.getFrac(), 0.0);
	W.nextPos();
	EXPECT_EQ(W.midPos(), 7u);
	// at the end nothing moves any more
	for (int i = 0; i < 5; ++i)
		W.nextPos();
	EXPECT_EQ(W.getPos(), 8u);
	EXPECT_EQ(W.sum(), 4u);

	std::string const n = "NNNN";
	GCContent WN(n.data(), n.data() + n.size(), 2);
	EXPECT_DOUBLE_EQ(WN.getFrac(), 0.0);
	// N is part of the total, so it lowers the fraction instead of being left out.
	EXPECT_EQ(WN.sum(), 2u);

	GCContent WE(s.data(), s.data(), 200);
	EXPECT_EQ(WE.sum(), 0u);
	// With no bases the fraction is defined as 0.5, which avoids 0 / 0.
	EXPECT_DOUBLE_EQ(WE.getFrac(), 0.5);

	std::string const lower = "gcAT";
	// A window of 10 shrinks to the 4 bases there are.
	GCContent WL(lower.data(), lower.data() + lower.size(), 10);
	EXPECT_DOUBLE_EQ(WL.getFrac(), 0.5);
	EXPECT_EQ(WL.midPos(), 2u);
}

TEST(GCContent, MatchesNaiveCountOnRandomSequences)
{
	std::mt19937 rng(5);
	for (unsigned int round = 0; round < 40; ++round)
	{
		uint64_t const len = rng() % 300;
		uint64_t const k = 1 + rng() % 60;
		std::string s;
		for (uint64_t i = 0; i < len; ++i)
			s += "ACGTacgtNNRy"[rng() % 12];
		// N runs at both edges in some rounds
		if (round % 3 == 0 && len > 10)
			for (uint64_t i = 0; i < 5; ++i)
				s[i] = s[len - 1 - i] = 'N';
		SCOPED_TRACE(s + " k=" + std::to_string(k));

		GCContent W(s.data(), s.data() + s.size(), k);
		uint64_t const wlen = std::min<uint64_t>(k, len);
		for (uint64_t start = 0; start <= len; ++start)
		{
			// the window's counts: those at [start, start + wlen) while that fits, else the last full one
			uint64_t const from = std::min<uint64_t>(start, len - wlen);
			uint64_t gc = 0;
			for (uint64_t i = from; i < from + wlen; ++i)
				gc += (s[i] == 'C' || s[i] == 'G' || s[i] == 'c' || s[i] == 'g');
			ASSERT_EQ(W.getPos(), start);
			ASSERT_EQ(W.sum(), wlen);
			ASSERT_DOUBLE_EQ(W.getFrac(), wlen ? static_cast<double>(gc) / wlen : 0.5);
			ASSERT_EQ(W.midPos(), start + (std::min<uint64_t>(start + wlen, len) - start) / 2);
			W.nextPos();
		}
	}
}
