/*
 * Checks the library size estimate, the histogram derived from it and the exact text written for a
 * metrics record. The tests fill the counters directly and compare the results.
 */
#include <tarvic/alnio/DuplicationMetrics.hpp>
#include <gtest/gtest.h>

#include <sstream>

using tarvic::alnio::DuplicationMetrics;

TEST(DuplicationMetrics, KnownEstimateAndHistogram)
{
	DuplicationMetrics D;
	D.readpairsexamined = 1000;
	D.readpairduplicates = 100;
	// The arguments are pairs examined and distinct pairs, here 1000 - 100 = 900.
	EXPECT_EQ(DuplicationMetrics::estimateLibrarySize(1000, 900), 4660);
	auto const H = D.calculateRoiHistogram();
	ASSERT_EQ(H.size(), 100u);
	EXPECT_NEAR(H.at(1), 0.99998, 1e-4);
	EXPECT_NEAR(H.at(2), 1.807, 1e-3);
	// With much more sequencing the gain levels off at library size over distinct pairs seen, 4660
	// / 900 or about 5.18.
	EXPECT_NEAR(H.at(100), 4660.0 / 900.0, 1e-2);

	std::ostringstream out;
	D.format(out, "lib1");
	EXPECT_EQ(out.str(), "lib1\t0\t1000\t0\t0\t100\t0\t0.1\t4660\n");
}

TEST(DuplicationMetrics, NotEstimable)
{
	struct Case { uint64_t unpaired, pairs, unpaireddups, pairdups, optical; char const * line; };
	// A size that cannot be estimated is written as -1 and gives no histogram. The duplicate
	// fraction is still written: 4 of 10 is 0.4, and with no reads it is 0 instead of a division
	// by zero.
	Case const cases[] = {
		{ 0, 0, 0, 0, 0, "L\t0\t0\t0\t0\t0\t0\t0\t-1\n" },
		{ 10, 0, 4, 0, 0, "L\t10\t0\t0\t4\t0\t0\t0.4\t-1\n" },
		// only optical duplicates: none left once they are discounted
		{ 0, 50, 0, 5, 5, "L\t0\t50\t0\t0\t5\t5\t0.1\t-1\n" },
	};
	for (auto const & C : cases)
	{
		DuplicationMetrics D;
		D.unpaired = C.unpaired;
		D.readpairsexamined = C.pairs;
		D.unpaireddups = C.unpaireddups;
		D.readpairduplicates = C.pairdups;
		D.opticalduplicates = C.optical;
		std::ostringstream out;
		D.format(out, "L");
		EXPECT_EQ(out.str(), C.line);
		EXPECT_TRUE(D.calculateRoiHistogram().empty());
		std::ostringstream hist;
		D.printHistogram(hist);
		EXPECT_EQ(hist.str(), "");
	}
}

TEST(DuplicationMetrics, LargeCleanLibraryIsFinite)
{
	// 10^9 pairs with 10 duplicates: about n^2 / (2 * dups) molecules.
	int64_t const n = 1000000000;
	int64_t const e = DuplicationMetrics::estimateLibrarySize(n, n - 10);
	EXPECT_GT(e, 0);
	// 10^18 / 20 is 5 * 10^16, far beyond 32 bits, so the comparison is by ratio.
	double const expected = static_cast<double>(n) * static_cast<double>(n) / 20.0;
	EXPECT_NEAR(static_cast<double>(e) / expected, 1.0, 1e-3);
}

TEST(DuplicationMetrics, FileHead)
{
	std::ostringstream out;
	DuplicationMetrics::printFormatHeader("clonegauge I=x", out);
	EXPECT_EQ(out.str(), std::string("# clonegauge I=x\n\n##METRICS\n") + DuplicationMetrics::getColumnLine());
}
