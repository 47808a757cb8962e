/*
 * Checks how optical duplicates are found within a group of duplicate read pairs and how the
 * findings are stored. A group of ReadEnds goes through DupMarkBase::markDuplicatePairsVector,
 * which marks the reads of all pairs but one, reports optical duplicates to one sink and neighbour
 * distances to an optional second one, and updates the metrics; the tests compare these outputs
 * with each other and with hand-computed values. The last tests cover the sink that keeps the
 * reports: the byte form of an entry, its order, and the sorted merge, which can be fetched once,
 * after the entries are in.
 */
#include "CollationTestSupport.hpp"
#include "DupMarkTestSupport.hpp"

#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/alnio/DupSetCallbackVector.hpp>
#include <tarvic/alnio/OptEntry.hpp>
#include <tarvic/alnio/OptEntryRefRankCmp.hpp>
#include <tarvic/alnio/OptMark.hpp>
#include <tarvic/alnio/OptMarkDist.hpp>
#include <tarvic/alnio/OpticalComparator.hpp>
#include <tarvic/alnio/OpticalComparatorYX.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using tarvic::alnio::DupMarkBase;
using tarvic::alnio::DupSetCallbackVector;
using tarvic::alnio::OptEntry;
using tarvic::alnio::OptMark;
using tarvic::alnio::OptMarkDist;
using tarvic::alnio::ReadEnds;
using namespace orvanetest;

namespace
{
	typedef std::vector<std::pair<uint64_t, uint64_t> > reports_type;

	// The marking runs in the constructor, so a finished object holds only results. The group is
	// taken by value, which lets a caller hand the same group to two runs.
	struct MarkRun
	{
		DupSetCallbackVector::metrics_map_type metrics;
		RecordingMarkOptical MO;
		RecordingMarkOpticalDistance MOD;
		uint64_t marked = 0;

		MarkRun(std::vector<ReadEnds> group, unsigned int T = 100, bool distances = true)
		{
			// D puts its counts into the metrics member, which outlives it. The 64 leaves room for
			// the ranks in the groups, which go up to 5 here.
			DupSetCallbackVector D(64, metrics);
			if (distances)
				marked = DupMarkBase::markDuplicatePairsVector(group, D, &MO, &MOD, T);
			else
				marked = DupMarkBase::markDuplicatePairsVector(group, D, &MO, T);
		}

		uint64_t optical() const
		{
			// Sums over the whole map, so that a case need not know under which key its pairs are
			// counted.
			uint64_t n = 0;
			for (auto const & P : metrics)
				n += P.second.opticalduplicates;
			return n;
		}
	};
}

TEST(Optical, ComparatorsOrderByGroupTileThenAxes)
{
	tarvic::alnio::OpticalComparator XY;
	tarvic::alnio::OpticalComparatorYX YX;
	// read group before tile before coordinates
	EXPECT_TRUE(XY(pairEnds(0, 0, 0, 9000, 99, 99, 1), pairEnds(0, 0, 0, 1, 0, 0, 2)));
	// The coordinates 99 and 0 would give the opposite answer, so the tile must decide first.
	EXPECT_TRUE(XY(pairEnds(0, 0, 0, 1101, 99, 99), pairEnds(0, 0, 0, 1102, 0, 0)));
	EXPECT_TRUE(YX(pairEnds(0, 0, 0, 1101, 99, 99), pairEnds(0, 0, 0, 1102, 0, 0)));
	// x then y, or y then x
	ReadEnds const a = pairEnds(0, 0, 0, 1101, 10, 20);
	ReadEnds const b = pairEnds(0, 0, 0, 1101, 20, 10);
	// a is (10, 20) and b is (20, 10): by x a comes first, by y b does.
	EXPECT_TRUE(XY(a, b));
	EXPECT_FALSE(XY(b, a));
	EXPECT_TRUE(YX(b, a));
	EXPECT_FALSE(YX(a, b));
	// A strict order has to answer false for equal elements, as std::sort requires.
	EXPECT_FALSE(XY(a, a));
	EXPECT_FALSE(YX(a, a));
	// unsigned coordinates
	EXPECT_TRUE(XY(pairEnds(0, 0, 0, 1101, 1, 0), pairEnds(0, 0, 0, 1101, 0x80000000u, 0)));
}

// two duplicate pairs; the second one at (x + dx, y + dy) of the first
TEST(Optical, PixelThresholdTilesAndReadGroups)
{
	// dx and dy are signed so that the second pair can lie below the first. optical counts pairs,
	// nonopt counts runs that give no distances, and X and Y hold one nearest-neighbour distance
	// per record, hence 101 twice for two pairs 101 apart.
	struct Case
	{
		char const * what;
		int64_t dx, dy;
		uint16_t tile1, tile2, rg1, rg2;
		unsigned int T;
		uint64_t optical;
		uint64_t nonopt;
		std::vector<uint64_t> X, Y;
	};
	// The threshold is inclusive and applies to each axis by itself: (100, 100) is optical at T =
	// 100, (101, 0) is not. Two different tiles or read groups make two runs of one pair, so
	// nonopt is 2; two pairs without a tile form one run, so it is 1.
	Case const cases[] = {
		{ "exactly T on both axes", 100, 100, 1101, 1101, 0, 0, 100, 1, 0, { 100, 100 }, { 100, 100 } },
		{ "exactly T, y below", 100, -100, 1101, 1101, 0, 0, 100, 1, 0, { 100, 100 }, { 100, 100 } },
		{ "T + 1 in x", 101, 0, 1101, 1101, 0, 0, 100, 0, 0, { 101, 101 }, { 0, 0 } },
		{ "T + 1 in y", 0, 101, 1101, 1101, 0, 0, 100, 0, 0, { 0, 0 }, { 101, 101 } },
		{ "T + 1 in y, y below", 0, -101, 1101, 1101, 0, 0, 100, 0, 0, { 0, 0 }, { 101, 101 } },
		{ "same place, T = 0", 0, 0, 1101, 1101, 0, 0, 0, 1, 0, { 0, 0 }, { 0, 0 } },
		{ "one pixel, T = 0", 1, 0, 1101, 1101, 0, 0, 0, 0, 0, { 1, 1 }, { 0, 0 } },
		{ "different tiles", 0, 0, 1101, 1102, 0, 0, 100, 0, 2, {}, {} },
		{ "different read groups", 0, 0, 1101, 1101, 1, 2, 100, 0, 2, {}, {} },
		{ "no tile in the names", 0, 0, 0, 0, 0, 0, 100, 0, 1, {}, {} },
	};
	for (auto const & c : cases)
	{
		// Starting from 5000 keeps the unsigned coordinates from wrapping for the negative
		// offsets: -101 gives 4899.
		uint32_t const x0 = 5000, y0 = 5000;
		// The first pair has score 20 against 10, so it is kept, and ranks 2 and 3 belong to the
		// duplicate.
		std::vector<ReadEnds> group {
			pairEnds(0, 1, 20, c.tile1, x0, y0, c.rg1),
			pairEnds(2, 3, 10, c.tile2, static_cast<uint32_t>(x0 + c.dx), static_cast<uint32_t>(y0 + c.dy), c.rg2)
		};
		MarkRun R(group, c.T);
		EXPECT_EQ(R.marked, 2u) << c.what;
		EXPECT_EQ(R.optical(), c.optical) << c.what;
		// Each optical pair is reported twice, once per read: 2 against 0 and 3 against 1.
		EXPECT_EQ(R.MO.V.size(), 2 * c.optical) << c.what;
		if (c.optical)
		{
			EXPECT_EQ(R.MO.V, (reports_type { { 2, 0 }, { 3, 1 } })) << c.what;
		}
		EXPECT_EQ(R.MOD.nonoptcnt, c.nonopt) << c.what;
		EXPECT_EQ(R.MOD.X, c.X) << c.what;
		EXPECT_EQ(R.MOD.Y, c.Y) << c.what;

		// without the distance sink the same optical duplicates are found
		MarkRun S(group, c.T, false);
		EXPECT_EQ(S.optical(), c.optical) << c.what;
		EXPECT_EQ(S.MO.V, R.MO.V) << c.what;
	}
}

struct OpticalPair
{
	// Rank of the first read; the second read gets rank1 + 1.
	uint64_t rank1;
	uint32_t score;
	uint32_t x;
};

// which read of an optical cluster is reported, and against which reference
TEST(Optical, ReportedDuplicateAndReference)
{
	struct Case
	{
		char const * what;
		std::vector<OpticalPair> pairs;
		reports_type reports;
	};
	// A report is duplicate rank, then reference rank. On equal scores the pair with the smaller
	// rank stays. In the last case both 0 and 2 beat 4, and 4 is reported against 2 because that
	// partner is found later along x.
	Case const cases[] = {
		{ "equal scores: the later one is reported", { { 0, 10, 0 }, { 2, 10, 50 } }, { { 2, 0 }, { 3, 1 } } },
		{ "equal scores, the later one first on the tile", { { 0, 10, 50 }, { 2, 10, 0 } }, { { 2, 0 }, { 3, 1 } } },
		{ "lower score is reported", { { 0, 5, 0 }, { 2, 10, 50 } }, { { 0, 2 }, { 1, 3 } } },
		{ "lower score is reported, first on the tile", { { 0, 10, 50 }, { 2, 5, 0 } }, { { 2, 0 }, { 3, 1 } } },
		// 0 and 200 are too far apart; the middle read is flagged against 200 and is the reference of 0
		{ "chain of windows", { { 0, 1, 0 }, { 2, 5, 100 }, { 4, 10, 200 } }, { { 0, 2 }, { 1, 3 }, { 2, 4 }, { 3, 5 } } },
		// all in one window: the last better partner found wins
		{ "one window, best last", { { 0, 1, 0 }, { 2, 5, 10 }, { 4, 10, 20 } }, { { 0, 4 }, { 1, 5 }, { 2, 4 }, { 3, 5 } } },
		{ "one window, best first", { { 0, 10, 0 }, { 2, 5, 10 }, { 4, 1, 20 } }, { { 2, 0 }, { 3, 1 }, { 4, 2 }, { 5, 3 } } },
	};
	for (auto const & c : cases)
	{
		std::vector<ReadEnds> group;
		for (auto const & p : c.pairs)
			group.push_back(pairEnds(p.rank1, p.rank1 + 1, p.score, 1101, p.x, 700, 0, 3));
		// Uses the default threshold of 100, which neighbours in the chain case meet exactly.
		MarkRun R(group);
		EXPECT_EQ(R.MO.V, c.reports) << c.what;
		// The pairs were built with 3 as their last argument, and that is the key their counts
		// appear under.
		EXPECT_EQ(R.metrics[3].opticalduplicates, c.reports.size() / 2) << c.what;
		EXPECT_EQ(R.metrics[3].readpairduplicates, c.pairs.size() - 1) << c.what;
	}
}

TEST(Optical, NearestNeighbourDistancesAlongBothAxes)
{
	// x = 10, 50, 200 give 40, 40, 150; by y (0, 300, 1000) 300, 300, 700; no optical duplicates.
	// A pair alone on another tile and a tile-0 run are runs without distances.
	std::vector<ReadEnds> group {
		pairEnds(0, 1, 10, 1101, 200, 1000),
		pairEnds(2, 3, 10, 1101, 10, 300),
		pairEnds(4, 5, 10, 1101, 50, 0),
		pairEnds(6, 7, 10, 1102, 10, 10),
		pairEnds(8, 9, 10, 0, 10, 10),
		pairEnds(10, 11, 10, 0, 10, 10),
	};
	DupSetCallbackVector::metrics_map_type metrics;
	DupSetCallbackVector D(12, metrics);
	RecordingMarkOptical MO;
	OptMarkDist dist;
	// Six pairs, one kept: 2 * 5 = 10 reads are marked.
	EXPECT_EQ(DupMarkBase::markDuplicatePairsVector(group, D, &MO, &dist, 100), 10u);
	// x = 10 and x = 50 are only 40 apart, but their y differ by 300, and both axes must be within
	// 100.
	EXPECT_TRUE(MO.V.empty());
	EXPECT_EQ(metrics[0].opticalduplicates, 0u);

	std::ostringstream out;
	dist.print(out, "[OPTDIST]");
	// After the distance come its count, the number of values at least that large over the total,
	// that fraction, and the fraction of values up to it. For X = 150 there is 1 value, 1/3 are
	// 150 or more and 3/3 are 150 or less. The nonopt of 2 is the lone pair on tile 1102 and the
	// tile-0 run.
	EXPECT_EQ(out.str(),
		"[OPTDIST]\tnonopt=2 sum_x=3 sum_y=3\n"
		"[OPTDIST]\tX\t40\t2\t3/3\t1\t0.666667\n"
		"[OPTDIST]\tX\t150\t1\t1/3\t0.333333\t1\n"
		"[OPTDIST]\tY\t300\t2\t3/3\t1\t0.666667\n"
		"[OPTDIST]\tY\t700\t1\t1/3\t0.333333\t1\n");
}

TEST(Optical, DistanceLines)
{
	{
		OptMarkDist D;
		std::ostringstream out;
		D.print(out, "[OPTDIST]");
		EXPECT_EQ(out.str(), "[OPTDIST]\tnonopt=0 sum_x=0 sum_y=0\n");
	}
	{
		// far apart pixels cost one bin each; y alone
		OptMarkDist D;
		D.nonopt();
		D.y(4000000000ull);
		D.y(0);
		D.y(0);
		D.y(7);
		std::ostringstream out;
		D.print(out, "P");
		// The two zeros share a bin, which leaves 0, 7 and 4000000000.
		EXPECT_EQ(D.Y.size(), 3u);
		// Lines come in ascending distance, not in the order of the calls, and an axis without
		// values prints none.
		EXPECT_EQ(out.str(),
			"P\tnonopt=1 sum_x=0 sum_y=4\n"
			"P\tY\t0\t2\t4/4\t1\t0.5\n"
			"P\tY\t7\t1\t2/4\t0.5\t0.75\n"
			"P\tY\t4000000000\t1\t1/4\t0.25\t1\n");
	}
}

// whatever the group, the kept pair (highest score, then smallest rank) is never reported as an
// optical duplicate, each flagged read is reported once, and the counters match the reports
TEST(Optical, KeptPairIsNeverAnOpticalDuplicate)
{
	// A fixed seed makes a failing round repeatable.
	std::mt19937 rng(12345);
	for (int iter = 0; iter < 300; ++iter)
	{
		// 2 to 21 pairs, so at least one is a duplicate.
		uint64_t const n = 2 + rng() % 20;
		std::vector<ReadEnds> group;
		// Only four scores, two tiles and two read groups, and coordinates below 300 against a
		// threshold of 100, so ties and close neighbours are frequent.
		for (uint64_t i = 0; i < n; ++i)
			group.push_back(pairEnds(2 * i, 2 * i + 1, rng() % 4, 1101 + rng() % 2, rng() % 300, rng() % 300, rng() % 2));
		// Ranks were handed out in order, so shuffling separates input position from rank.
		std::shuffle(group.begin(), group.end(), rng);

		DupSetCallbackVector::metrics_map_type metrics;
		DupSetCallbackVector D(2 * n, metrics);
		RecordingMarkOptical MO;
		RecordingMarkOpticalDistance MOD;
		ASSERT_EQ(DupMarkBase::markDuplicatePairsVector(group, D, &MO, &MOD, 100), 2 * (n - 1));

		std::vector<uint64_t> kept;
		for (uint64_t r = 0; r < 2 * n; ++r)
			if (!D.isMarked(r))
				kept.push_back(r);
		// This has to be an ASSERT, since kept[0] and kept[1] are read below.
		ASSERT_EQ(kept.size(), 2u);

		std::set<uint64_t> dups;
		for (auto const & P : MO.V)
		{
			EXPECT_NE(P.first, kept[0]);
			EXPECT_NE(P.first, kept[1]);
			EXPECT_NE(P.first, P.second);
			EXPECT_TRUE(dups.insert(P.first).second) << "reported twice: " << P.first;
		}
		EXPECT_EQ(metrics[0].opticalduplicates, MO.V.size() / 2);
		// every eligible run gives one x and one y distance per record
		EXPECT_EQ(MOD.X.size(), MOD.Y.size());
		// A run adds either one distance per record or a single nonopt, so the sum stays within n:
		// runs of 3 and 1 records give at most 3 + 1 = 4.
		EXPECT_LE(MOD.X.size() + MOD.nonoptcnt, n);
	}
}

TEST(OptEntry, SerialisedFormAndOrder)
{
	std::ostringstream out;
	OptEntry(0x0102030405060708ull, 9).serialise(out);
	// Two 8-byte numbers, most significant byte first, duplicate rank before reference rank. The
	// explicit length 16 is needed because the literal contains zero bytes.
	EXPECT_EQ(out.str(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\0\0\0\0\0\0\0\x09", 16));
	std::istringstream in(out.str());
	OptEntry E;
	E.deserialise(in);
	EXPECT_EQ(E.duprank, 0x0102030405060708ull);
	EXPECT_EQ(E.refrank, 9u);
	// 12 bytes hold the first number and half of the second, so reading the entry has to throw.
	std::istringstream shortIn(out.str().substr(0, 12));
	EXPECT_THROW(E.deserialise(shortIn), tarvic::exception::TarvicException);

	tarvic::alnio::OptEntryRefRankCmp cmp;
	// The reference rank decides although 9 > 0; the duplicate rank only breaks ties.
	EXPECT_TRUE(cmp(OptEntry(9, 1), OptEntry(0, 2)));
	EXPECT_TRUE(cmp(OptEntry(3, 2), OptEntry(4, 2)));
	EXPECT_FALSE(cmp(OptEntry(4, 2), OptEntry(4, 2)));
}

// the optical sink sorts the reported pairs by reference rank, then duplicate rank, through
// its temporary file, with more entries than fit one sort buffer
TEST(OptMark, EntriesComeBackByReferenceThenDuplicateRank)
{
	ScratchDir dir;
	std::mt19937 rng(7);
	std::vector<OptEntry> V;
	// 5000 entries over 300 reference ranks are about 17 each, so the second key matters too.
	for (uint64_t i = 0; i < 5000; ++i)
		V.push_back(OptEntry(rng() % 100000, rng() % 300));
	std::vector<OptEntry> want = V;
	// Entries that tie here agree in both ranks, so an unstable sort still gives one definite
	// expected sequence.
	std::sort(want.begin(), want.end(), tarvic::alnio::OptEntryRefRankCmp());

	OptMark M(dir("opt_opttmpfile"));
	for (auto const & e : V)
		M(e.duprank, e.refrank);
	auto R = M.getMerger();
	OptEntry e;
	for (auto const & w : want)
	{
		ASSERT_TRUE(R->getNext(e));
		EXPECT_EQ(e.refrank, w.refrank);
		EXPECT_EQ(e.duprank, w.duprank);
	}
	// The merger must end after exactly the 5000 entries put in, repeated ones included.
	EXPECT_FALSE(R->getNext(e));
	EXPECT_THROW(M.getMerger(), tarvic::exception::TarvicException);
}

TEST(OptMark, NoEntries)
{
	ScratchDir dir;
	OptMark M(dir("opt_opttmpfile"));
	// Without entries the merger still exists and ends at the first call.
	auto R = M.getMerger();
	OptEntry e;
	EXPECT_FALSE(R->getNext(e));
}
