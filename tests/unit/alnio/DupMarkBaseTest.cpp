/*
 * Checks when two read-end records count as duplicates, which record of a group is kept, and how
 * marks and per-library counts add up. Groups built with pairEnds and fragEnds go to the marking
 * functions, which hand each duplicate to a DupSetCallbackVector. That set marks the duplicate's
 * ranks and adds to the metrics map passed to its constructor, so the map is declared first and
 * outlives the set. Optical duplicates go to a recording sink whose contents are compared
 * afterwards.
 */
#include "DupMarkTestSupport.hpp"

#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/alnio/DupSetCallbackVector.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using tarvic::alnio::DupMarkBase;
using tarvic::alnio::DupSetCallbackVector;
using tarvic::alnio::ReadEnds;
using tarvic::alnio::ReadEndsBase;
using namespace orvanetest;

TEST(DupMarkBase, PairAndFragmentKeys)
{
	struct Case
	{
		char const * field;
		// Applied to the second record only, so a case differs from the baseline in just the
		// fields it names.
		std::function<void(ReadEnds &)> change;
		bool pairDup;
		bool fragDup;
	};
	// The read-2 fields separate the two keys: changing them ends a pair match but not a fragment
	// match, because a fragment is compared by its read-1 end alone.
	Case const cases[] = {
		{ "nothing", [](ReadEnds &) {}, true, true },
		{ "library", [](ReadEnds & r) { r.libraryId = 1; }, false, false },
		{ "tag id", [](ReadEnds & r) { r.tagId = 7; }, false, false },
		{ "read-1 sequence", [](ReadEnds & r) { r.read1Sequence = 2; }, false, false },
		{ "read-1 coordinate", [](ReadEnds & r) { r.read1Coordinate = ReadEndsBase::signedEncode(1001); }, false, false },
		{ "orientation", [](ReadEnds & r) { r.orientation = ReadEndsBase::RF; }, false, false },
		{ "read-2 sequence", [](ReadEnds & r) { r.read2Sequence = 3; }, false, true },
		{ "read-2 coordinate", [](ReadEnds & r) { r.read2Coordinate = ReadEndsBase::signedEncode(-5); }, false, true },
		// fields outside of the key
		{ "ranks", [](ReadEnds & r) { r.read1IndexInFile = 50; r.read2IndexInFile = 51; }, true, true },
		{ "score", [](ReadEnds & r) { r.score = 99; }, true, true },
		{ "optical position", [](ReadEnds & r) { r.readGroup = 2; r.tile = 1101; r.x = 5; r.y = 6; }, true, true },
	};
	for (auto const & c : cases)
	{
		// The ranks differ from the start (0, 1 against 2, 3), so even the "nothing" case needs
		// ranks to stay out of the comparison.
		ReadEnds const a = pairEnds(0, 1, 10);
		ReadEnds b = pairEnds(2, 3, 10);
		c.change(b);
		EXPECT_EQ(DupMarkBase::isDupPair(a, b), c.pairDup) << c.field;
		// The pair test must not depend on the order of its arguments.
		EXPECT_EQ(DupMarkBase::isDupPair(b, a), c.pairDup) << c.field;
		EXPECT_EQ(DupMarkBase::isDupFrag(a, b), c.fragDup) << c.field;
	}
}

// the kept pair is the one of highest (unsigned) score, among equal scores the one whose
// first read comes first in the input
TEST(DupMarkBase, PairMarkingKeepsBestPair)
{
	struct Case
	{
		char const * what;
		std::vector<ReadEnds> group;
		// Read-1 rank of the surviving pair; ranks are unique within a group, so it identifies the
		// pair.
		uint64_t keptRank1;
	};
	// In the last case the scores are 5, 50, 50, 20: ranks 2 and 4 tie at 50 and the smaller rank
	// 2 stays. 0xFFFFFFFF would be -1 if compared as signed and would lose to 1.
	Case const cases[] = {
		{ "higher score second", { pairEnds(0, 1, 30), pairEnds(2, 3, 40) }, 2 },
		{ "higher score first", { pairEnds(0, 1, 40), pairEnds(2, 3, 30) }, 0 },
		{ "higher score has the larger rank, listed first", { pairEnds(2, 3, 40), pairEnds(0, 1, 30) }, 2 },
		{ "equal scores, smaller rank listed second", { pairEnds(4, 5, 30), pairEnds(0, 1, 30) }, 0 },
		{ "equal scores, smaller rank listed first", { pairEnds(0, 1, 30), pairEnds(4, 5, 30) }, 0 },
		{ "unsigned score comparison", { pairEnds(0, 1, 1), pairEnds(2, 3, 0xFFFFFFFFu) }, 2 },
		{ "three pairs", { pairEnds(0, 1, 5), pairEnds(2, 3, 50), pairEnds(4, 5, 50), pairEnds(6, 7, 20) }, 2 },
	};
	for (auto const & c : cases)
	{
		// The case table is const, so the marking works on a copy and the checks below walk the
		// untouched original.
		std::vector<ReadEnds> group = c.group;
		DupSetCallbackVector::metrics_map_type metrics;
		DupSetCallbackVector D(8, metrics);
		RecordingMarkOptical MO;
		uint64_t const n = group.size();
		// The result counts alignments, two for each pair but the kept one: four pairs give 6.
		// Each group has at least two pairs, so n - 1 cannot wrap.
		EXPECT_EQ(DupMarkBase::markDuplicatePairsVector(group, D, &MO, 100), 2 * (n - 1)) << c.what;
		for (auto const & r : c.group)
		{
			bool const kept = r.getRead1IndexInFile() == c.keptRank1;
			EXPECT_EQ(D.isMarked(r.getRead1IndexInFile()), !kept) << c.what;
			EXPECT_EQ(D.isMarked(r.getRead2IndexInFile()), !kept) << c.what;
		}
		EXPECT_EQ(D.getNumDups(), 2 * (n - 1)) << c.what;
		// This counter goes up once per pair, not once per alignment, so four pairs give 3 here
		// against 6 marks.
		EXPECT_EQ(metrics[0].readpairduplicates, n - 1) << c.what;
		EXPECT_EQ(metrics[0].unpaireddups, 0u) << c.what;
		// tile 0: no optical duplicates
		EXPECT_TRUE(MO.V.empty()) << c.what;
	}
}

TEST(DupMarkBase, GroupsOfOneOrNoneMarkNothing)
{
	DupSetCallbackVector::metrics_map_type metrics;
	DupSetCallbackVector D(4, metrics);
	RecordingMarkOptical MO;
	RecordingMarkOpticalDistance MOD;
	std::vector<ReadEnds> empty;
	// With a tile and a position set, the absence of optical calls comes from the group size and
	// not from a missing tile.
	std::vector<ReadEnds> one { pairEnds(0, 1, 10, 1101, 5, 5) };
	EXPECT_EQ(DupMarkBase::markDuplicatePairsVector(empty, D, &MO, &MOD, 100), 0u);
	EXPECT_EQ(DupMarkBase::markDuplicatePairsVector(one, D, &MO, &MOD, 100), 0u);
	std::vector<ReadEnds> frag { fragEnds(2, 10) };
	EXPECT_EQ(DupMarkBase::markDuplicateFrags(empty, D), 0u);
	EXPECT_EQ(DupMarkBase::markDuplicateFrags(frag, D), 0u);
	EXPECT_EQ(D.getNumDups(), 0u);
	// Tested with empty() because metrics[0] would itself insert an entry.
	EXPECT_TRUE(metrics.empty());
	EXPECT_TRUE(MO.V.empty());
	EXPECT_EQ(MOD.nonoptcnt, 0u);
}

TEST(DupMarkBase, FragmentMarkingByKinds)
{
	struct Case
	{
		char const * what;
		std::vector<ReadEnds> group;
		uint64_t result;
		std::vector<uint64_t> marked;
	};
	// An end of a mapped pair beats single ends whatever the score: 10 wins over two of 100, and
	// both of those are marked. Without such an end the best single end stays. On equal scores the
	// one listed first wins, so rank 3 is kept over rank 1, unlike pairs, where the smaller rank
	// decides.
	Case const cases[] = {
		{ "single end and both ends of a mapped pair", { fragEnds(0, 50, true), fragEnds(1, 10), fragEnds(2, 50, true) }, 1, { 1 } },
		{ "single ends with the best score", { fragEnds(0, 100), fragEnds(1, 10, true), fragEnds(2, 100) }, 2, { 0, 2 } },
		{ "only ends of mapped pairs", { fragEnds(0, 5, true), fragEnds(1, 9, true) }, 0, {} },
		{ "single ends 5, 9, 9", { fragEnds(0, 5), fragEnds(1, 9), fragEnds(2, 9) }, 2, { 0, 2 } },
		{ "single ends, the best one last", { fragEnds(0, 5), fragEnds(1, 6), fragEnds(2, 9) }, 2, { 0, 1 } },
		{ "equal scores keep the first", { fragEnds(3, 7), fragEnds(1, 7) }, 1, { 1 } },
	};
	for (auto const & c : cases)
	{
		DupSetCallbackVector::metrics_map_type metrics;
		DupSetCallbackVector D(4, metrics);
		EXPECT_EQ(DupMarkBase::markDuplicateFrags(c.group, D), c.result) << c.what;
		// Looks at each rank of the set, including those outside the group, so a stray mark is
		// noticed too.
		for (uint64_t rank = 0; rank < 4; ++rank)
		{
			bool const want = std::find(c.marked.begin(), c.marked.end(), rank) != c.marked.end();
			EXPECT_EQ(D.isMarked(rank), want) << c.what << " rank " << rank;
		}
		EXPECT_EQ(D.getNumDups(), c.marked.size()) << c.what;
		EXPECT_EQ(metrics[0].unpaireddups, c.marked.size()) << c.what;
		EXPECT_EQ(metrics[0].readpairduplicates, 0u) << c.what;
	}
}

// an alignment marked as an end of a pair and again as a fragment counts once in the set,
// while both decisions are counted for the library
TEST(DupSetCallbackVector, CountsAlignmentsAndDecisionsApart)
{
	DupSetCallbackVector::metrics_map_type metrics;
	DupSetCallbackVector D(10, metrics);
	EXPECT_EQ(D.getNumDups(), 0u);
	for (uint64_t i = 0; i < 10; ++i)
		EXPECT_FALSE(D.isMarked(i));

	ReadEnds p = pairEnds(3, 7, 1, 0, 0, 0, 0, 2);
	D(p);
	ReadEnds f = fragEnds(3, 1);
	f.libraryId = 2;
	// Rank 3 is already marked by the pair. Both calls leave the set at ranks 3 and 7, but each
	// adds one to unpaireddups, giving 2 marks beside 1 pair and 2 fragment decisions.
	D(f);
	D(f);
	EXPECT_EQ(D.getNumDups(), 2u);
	EXPECT_TRUE(D.isMarked(3));
	EXPECT_TRUE(D.isMarked(7));
	EXPECT_FALSE(D.isMarked(4));
	// Must come before metrics[5] is read below, since that access may add an entry.
	EXPECT_EQ(metrics.size(), 1u);
	EXPECT_EQ(metrics[2].readpairduplicates, 1u);
	EXPECT_EQ(metrics[2].unpaireddups, 2u);

	// The first argument is the library and the counts accumulate: 3 + 1 = 4.
	D.addOpticalDuplicates(5, 3);
	D.addOpticalDuplicates(5, 1);
	EXPECT_EQ(metrics[5].opticalduplicates, 4u);
	EXPECT_EQ(metrics[5].readpairduplicates, 0u);
	D.flush(0);
	EXPECT_EQ(D.getNumDups(), 2u);
}

TEST(DupSetCallbackVector, CountsAcrossWordsAndAtTheLastRank)
{
	DupSetCallbackVector::metrics_map_type metrics;
	DupSetCallbackVector D(130, metrics);
	// Ranks 63 and 64 lie on either side of a 64-bit boundary, 127 ends the second block of 64,
	// and 129 is the last rank of a size that is no multiple of 64.
	for (uint64_t r : { 0u, 63u, 64u, 127u, 129u })
		D(fragEnds(r, 1));
	EXPECT_EQ(D.getNumDups(), 5u);
	EXPECT_TRUE(D.isMarked(129));
	EXPECT_FALSE(D.isMarked(128));
	EXPECT_FALSE(D.isMarked(1));
}

// ranks come from the input; one outside of the set is an error, not a write past its end
TEST(DupSetCallbackVector, RankOutsideOfTheInputThrows)
{
	DupSetCallbackVector::metrics_map_type metrics;
	DupSetCallbackVector D(4, metrics);
	EXPECT_THROW(D(fragEnds(4, 1)), tarvic::exception::TarvicException);
	// Rank 0 is valid and 9 is not. Both have to be checked before either is marked, or rank 0
	// would remain set and the count below would be 1.
	EXPECT_THROW(D(pairEnds(0, 9, 1)), tarvic::exception::TarvicException);
	EXPECT_THROW(D.isMarked(4), tarvic::exception::TarvicException);
	// nothing was recorded by the failed calls
	EXPECT_EQ(D.getNumDups(), 0u);
	EXPECT_TRUE(metrics.empty());

	// A set of size zero can be built and counted, but has no valid rank, not even 0.
	DupSetCallbackVector E(0, metrics);
	EXPECT_EQ(E.getNumDups(), 0u);
	EXPECT_THROW(E.isMarked(0), tarvic::exception::TarvicException);
}

namespace
{
	struct PointerProjector
	{
		static ReadEnds const & deref(ReadEnds const * p) { return *p; }
	};
}

// the templates reach the records through the projector, so a range of pointers works as well
TEST(DupMarkBase, PairMarkingThroughProjector)
{
	std::vector<ReadEnds> records { pairEnds(0, 1, 10, 1101, 0, 0), pairEnds(2, 3, 20, 1101, 50, 50) };
	// The pointers refer into records, which must not grow or move while P is in use.
	std::vector<ReadEnds const *> P { &records[0], &records[1] };
	DupSetCallbackVector::metrics_map_type metrics;
	DupSetCallbackVector D(4, metrics);
	RecordingMarkOptical MO;
	// The extra parentheses keep the comma between the template arguments from splitting the
	// macro's argument.
	EXPECT_EQ((DupMarkBase::markDuplicatePairs<std::vector<ReadEnds const *>::iterator, PointerProjector>(P.begin(), P.end(), D, &MO, 100)), 2u);
	EXPECT_TRUE(D.isMarked(0));
	EXPECT_TRUE(D.isMarked(1));
	EXPECT_FALSE(D.isMarked(2));
	// An optical duplicate is reported once per end as (duplicate, kept): read 1 as 0 to 2, read 2
	// as 1 to 3. The library counter below still rises by one, for the pair.
	EXPECT_EQ(MO.V, (std::vector<std::pair<uint64_t, uint64_t> > { { 0, 2 }, { 1, 3 } }));
	EXPECT_EQ(metrics[0].opticalduplicates, 1u);
}
