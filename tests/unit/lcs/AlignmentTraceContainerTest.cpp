/*
 * Checks what can be derived from a stored alignment script: runs of equal steps, step counts, the
 * lengths used on both strings, and the positions of exact matches of length k. Matches and
 * mismatches use a base of both strings, deletions one of a and insertions one of b. Scripts are
 * written as text and loaded with setTrace, which replaces the previous script.
 */
#include "lcs/TraceText.hpp"

#include <tarvic/lcs/AlignmentTraceContainer.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using tarvic::lcs::AlignmentTraceContainer;
typedef AlignmentTraceContainer::step_type step_type;
typedef tarvic::autoarray::AutoArray<AlignmentTraceContainer::KMatch> kmatch_array;

namespace
{
	// Returns the k-match positions of a script, with ao and bo as the positions where the two
	// strings start. Only the first n elements of the array are copied, since n is the number of
	// results and the array may be longer.
	std::vector<AlignmentTraceContainer::KMatch> kmatches(std::string const & text, unsigned int k, uint64_t ao, uint64_t bo)
	{
		AlignmentTraceContainer T;
		orvanetest::setTrace(T, text);
		kmatch_array out;
		uint64_t const n = AlignmentTraceContainer::getKMatchOffsets(T.traceBegin, T.traceEnd, k, out, ao, bo);
		return std::vector<AlignmentTraceContainer::KMatch>(out.begin(), out.begin() + n);
	}
}

TEST(AlignmentTraceContainer, EmptyScript)
{
	// The argument reserves room for five steps but adds none, so the queries below work on an
	// empty script.
	AlignmentTraceContainer T(5);
	EXPECT_EQ(T.capacity(), 5u);
	EXPECT_EQ(T.size(), 0u);
	tarvic::autoarray::AutoArray<AlignmentTraceContainer::op_block_type> blocks;
	EXPECT_EQ(T.getOpBlocks(blocks), 0u);
	tarvic::lcs::AlignmentStatistics const S = T.getAlignmentStatistics();
	EXPECT_EQ(S.matches + S.mismatches + S.insertions + S.deletions, 0u);
	EXPECT_EQ(T.getStringLengthUsed(), std::make_pair(uint64_t(0), uint64_t(0)));
	EXPECT_EQ(T.traceToString(), "");
}

TEST(AlignmentTraceContainer, BlocksCountsAndLengths)
{
	AlignmentTraceContainer T;
	orvanetest::setTrace(T, "++II-D");
	EXPECT_EQ(T.traceToString(), "++II-D");
	tarvic::autoarray::AutoArray<AlignmentTraceContainer::op_block_type> blocks;
	ASSERT_EQ(T.getOpBlocks(blocks), 4u);
	// The array is sized for the worst case, one block per step, although only four blocks are
	// filled. Callers have to go by the returned count and not by the array's size.
	EXPECT_GE(blocks.size(), 6u);
	EXPECT_EQ(blocks[0], AlignmentTraceContainer::op_block_type(AlignmentTraceContainer::StepMatch, 2));
	EXPECT_EQ(blocks[1], AlignmentTraceContainer::op_block_type(AlignmentTraceContainer::StepInsertion, 2));
	EXPECT_EQ(blocks[2], AlignmentTraceContainer::op_block_type(AlignmentTraceContainer::StepMismatch, 1));
	EXPECT_EQ(blocks[3], AlignmentTraceContainer::op_block_type(AlignmentTraceContainer::StepDeletion, 1));
	// a is used by the two matches, the mismatch and the deletion, which makes 4; b by the
	// matches, both insertions and the mismatch, which makes 5.
	EXPECT_EQ(T.getStringLengthUsed(), std::make_pair(uint64_t(4), uint64_t(5)));
	tarvic::lcs::AlignmentStatistics const S = T.getAlignmentStatistics();
	EXPECT_EQ(S.matches, 2u);
	EXPECT_EQ(S.insertions, 2u);
	EXPECT_EQ(S.mismatches, 1u);
	EXPECT_EQ(S.deletions, 1u);
	std::ostringstream ostr;
	ostr << S;
	EXPECT_EQ(ostr.str(), "AlignmentStatistics(matches=2,mismatches=1,insertions=2,deletions=1)");

	// reset keeps the storage; a second script replaces the first
	uint64_t const cap = T.capacity();
	T.reset();
	EXPECT_EQ(T.capacity(), cap);
	orvanetest::setTrace(T, "DD");
	EXPECT_EQ(T.traceToString(), "DD");
	// Two deletions use bases of a only. A length left over from the earlier script would show up
	// here.
	EXPECT_EQ(T.getStringLengthUsed(), std::make_pair(uint64_t(2), uint64_t(0)));
}

TEST(AlignmentTraceContainer, ReservedStepCountsForNothing)
{
	AlignmentTraceContainer T;
	orvanetest::setTrace(T, "+R+");
	EXPECT_EQ(T.traceToString(), "+R+");
	// The two matches account for the whole length; R uses a base of neither string.
	EXPECT_EQ(T.getStringLengthUsed(), std::make_pair(uint64_t(2), uint64_t(2)));
	tarvic::lcs::AlignmentStatistics const S = T.getAlignmentStatistics();
	EXPECT_EQ(S.matches, 2u);
	EXPECT_EQ(S.mismatches + S.insertions + S.deletions, 0u);
	// it breaks a run of matches
	EXPECT_TRUE(kmatches("+R+", 2, 0, 0).empty());
	// a value outside the table prints "?"
	*T.traceBegin = static_cast<step_type>(9);
	EXPECT_EQ(T.traceToString(), "?R+");
}

TEST(AlignmentTraceContainer, AdvanceMaxA)
{
	// n is the most bases of a that may be used, a the number actually used and steps the number
	// of script steps taken.
	struct Case { std::string trace; uint64_t n; uint64_t a; uint64_t steps; };
	std::vector<Case> const cases = {
		{ "+I+II-", 2, 2, 5 },
		{ "II+", 0, 0, 2 },
		{ "+D+", 5, 3, 3 },
		{ "", 3, 0, 0 },
		{ "D+II", 1, 1, 1 },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.trace + " n=" + std::to_string(c.n));
		AlignmentTraceContainer T;
		orvanetest::setTrace(T, c.trace);
		// The walk stops before the step that would use base n + 1 of a, not as soon as n is
		// reached. In "+I+II-" with n = 2 the two insertions after the second match are still
		// taken, which gives 5 steps; with n = 0 the leading insertions of "II+" are taken too.
		EXPECT_EQ(AlignmentTraceContainer::advanceMaxA(T.traceBegin, T.traceEnd, c.n), std::make_pair(c.a, c.steps));
	}
}

TEST(AlignmentTraceContainer, KMatchOffsets)
{
	typedef AlignmentTraceContainer::KMatch K;
	// The mismatch ends the first run at length 2, too short for k = 3. The second run begins
	// three bases in, so the starts 10 and 20 become 13 and 23.
	EXPECT_EQ(kmatches("++-+++", 3, 10, 20), std::vector<K>({ K(13, 23) }));
	// Windows overlap: a run of r matches gives r - k + 1 results, here 5 - 3 + 1 = 3.
	EXPECT_EQ(kmatches("+++++", 3, 0, 0), std::vector<K>({ K(0, 0), K(1, 1), K(2, 2) }));
	EXPECT_TRUE(kmatches("++", 3, 0, 0).empty());
	EXPECT_TRUE(kmatches("++-++", 3, 0, 0).empty());
	// insertions and deletions move the two strings apart
	EXPECT_EQ(kmatches("+I++D++", 2, 0, 0), std::vector<K>({ K(1, 2), K(4, 4) }));
	// the widest window, and one of length 1
	EXPECT_EQ(kmatches(std::string(130, '+'), 128, 5, 0), std::vector<K>({ K(5, 0), K(6, 1), K(7, 2) }));
	EXPECT_EQ(kmatches("+-+", 1, 0, 0), std::vector<K>({ K(0, 0), K(2, 2) }));
}
