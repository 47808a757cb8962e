/*
 * Renders alignments as text and compares the output character by character. A script of step
 * characters is turned into a trace, and the printer lays out the two texts and the script in
 * blocks of limited width. The number in brackets after a script piece is that block's share of
 * steps that are not matches.
 */
#include "lcs/TraceText.hpp"

#include <tarvic/lcs/AlignmentPrint.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

using tarvic::lcs::AlignmentPrint;
using tarvic::lcs::AlignmentTraceContainer;

namespace
{
	char identity(char c) { return c; }

	// Passes the texts through unchanged. The positions are the numbers printed for the first base
	// of each text, and the shorter name is padded on the left to the length of the longer.
	std::string print(std::string const & a, std::string const & b, std::string const & script, uint64_t width,
		uint64_t aPos, uint64_t bPos, std::string const & aName = "ref", std::string const & bName = "cons")
	{
		AlignmentTraceContainer T;
		orvanetest::setTrace(T, script);
		std::ostringstream out;
		AlignmentPrint::printAlignmentLines(out, a.begin(), a.size(), b.begin(), b.size(), width, T.traceBegin, T.traceEnd,
			identity, aPos, bPos, aName, bName);
		return out.str();
	}
}

TEST(AlignmentPrint, StepsAndTrace)
{
	EXPECT_EQ(AlignmentPrint::stepToString(AlignmentPrint::StepMatch), "+");
	EXPECT_EQ(AlignmentPrint::stepToString(AlignmentPrint::StepMismatch), "-");
	EXPECT_EQ(AlignmentPrint::stepToString(AlignmentPrint::StepInsertion), "I");
	EXPECT_EQ(AlignmentPrint::stepToString(AlignmentPrint::StepDeletion), "D");
	EXPECT_EQ(AlignmentPrint::stepToString(AlignmentPrint::StepReserved), "?");
	AlignmentTraceContainer T;
	orvanetest::setTrace(T, "+-RD");
	std::ostringstream out;
	// The 3 is the number of spaces put before the trace. R has no symbol of its own here and
	// prints as a question mark.
	AlignmentPrint::printTrace(out, T.traceBegin, T.traceEnd, 3);
	EXPECT_EQ(out.str(), "   +-?D");
	EXPECT_EQ(AlignmentPrint::mapString("acGt", [](char c) { return static_cast<char>(std::toupper(c)); }), "ACGT");
}

TEST(AlignmentPrint, OneBlock)
{
	// D uses a base of a only, so b shows a blank in that column. One of four steps is not a
	// match, hence 0.25.
	EXPECT_EQ(print("ACGT", "AGT", "+D++", 80, 100, 0),
		" ref    100 ACGT\n"
		"cons      0 A GT\n"
		"            +D++ (0.25)\n");
	// an all-match block, and the tails the script leaves
	EXPECT_EQ(print("ACGTTT", "ACGAC", "+++", 80, 0, 0, "a", "b"),
		"a      0 ACGTTT\n"
		"b      0 ACGAC\n"
		"         +++ (0)\n");
	EXPECT_EQ(print("", "", "", 80, 0, 0), "");
}

// Error shares are taken per block: the insertion gives 1/4 in the first and nothing in the
// second. Position columns are at least six characters wide and widen for 1000000 in both rows.
TEST(AlignmentPrint, BlocksWrapAndCountPositions)
{
	// L = 4 columns per block; the second block starts after three bases of a and four of b
	EXPECT_EQ(print("ACGTAC", "AACGTAC", "+I+++++", 6, 1000000, 5, "r", "q"),
		"r 1000000 A CG\n"
		"q       5 AACG\n"
		"          +I++ (0.25)\n"
		"r 1000003 TAC\n"
		"q       9 TAC\n"
		"          +++ (0)\n");
	// the script ends before the texts: the last block has no script piece
	EXPECT_EQ(print("ACGTACGT", "ACGTACGT", "++", 6, 0, 0, "r", "q"),
		"r      0 ACGT\n"
		"q      0 ACGT\n"
		"         ++ (0)\n"
		"r      4 ACGT\n"
		"q      4 ACGT\n"
		"         \n");
}

// The second match step needs a base that a does not have. The column gets a blank, and the
// message goes to stderr rather than into the printed alignment.
TEST(AlignmentPrint, ScriptBeyondTextReadsNothingPastIt)
{
	testing::internal::CaptureStderr();
	std::string const out = print("A", "AC", "++", 80, 0, 0, "r", "q");
	std::string const err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "accessing a beyond end.\n");
	EXPECT_EQ(out,
		"r      0 A \n"
		"q      0 AC\n"
		"         ++ (0)\n");
}
