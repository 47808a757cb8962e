/*
 * Checks reading and extending the chain of @PG lines in a SAM header, where PP names the ID of
 * the preceding program. ProgramHeaderLineSet parses the header text into parent indices, roots
 * and an ID map, and throws on bad lines; getLastIdInChain then gives the ID at the end of the
 * chain. addProgramLine inserts a new line into the text, and BamHeaderUpdate::updateHeader links
 * such a line to the chain end of a BamHeader. The tests compare whole texts, messages and
 * warnings.
 */
#include "ExceptionMessage.hpp"
#include <tarvic/alnio/BamHeaderUpdate.hpp>
#include <tarvic/alnio/ProgramHeaderLineSet.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace tarvic::alnio;

namespace
{
	// Gives the message of the exception f throws, or an empty string when it throws none.
	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, ""); }

	// runs f and returns what it wrote to standard error
	std::string stderrOf(std::function<void()> f)
	{
		// The capture ends with GetCapturedStderr, so f has to return normally.
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	std::string const hd = "@HD\tVN:1.6\n";
}

TEST(ProgramHeaderLineSet, ChainEnd)
{
	struct Case { char const * what; std::string text; std::string last; std::string warnings; };
	// The chain follows the PP tags, not the order of lines, so the backwards header still ends in
	// C. With two roots the last @PG line is taken, after a warning instead of an error.
	std::vector<Case> const cases = {
		{"no @PG", hd, "", ""},
		{"linear chain", hd + "@PG\tID:A\n@PG\tID:B\tPP:A\n@PG\tID:C\tPP:B\n", "C", ""},
		{"chain written backwards", hd + "@PG\tID:C\tPP:B\n@PG\tID:B\tPP:A\n@PG\tID:A\n", "C", ""},
		{"two roots: last line", hd + "@PG\tID:A\n@PG\tID:X\n@PG\tID:B\tPP:A\n", "B",
			"WARNING: SAM header designates more than one PG tree root by PP tags.\n"},
		{"two roots, last line is a root", hd + "@PG\tID:A\n@PG\tID:B\tPP:A\n@PG\tID:X\n", "X",
			"WARNING: SAM header designates more than one PG tree root by PP tags.\n"},
		{"fork follows the first child", hd + "@PG\tID:R\n@PG\tID:C1\tPP:R\n@PG\tID:C2\tPP:R\n@PG\tID:D\tPP:C1\n", "D",
			"WARNING: PG line with id R has multiple children referencing it by PP tags.\n"
			"WARNING: PG lines in header do not form a linear chain.\n"},
	};
	for (auto const & c : cases)
	{
		std::string last;
		std::string const err = stderrOf([&] { last = ProgramHeaderLineSet(c.text).getLastIdInChain(); });
		EXPECT_EQ(last, c.last) << c.what;
		EXPECT_EQ(err, c.warnings) << c.what;
	}
	ProgramHeaderLineSet const S(hd + "@PG\tID:A\n@PG\tID:B\tPP:A\n");
	// Indices count the @PG lines alone: A is 0 and has no parent, hence -1, and B is 1 with
	// parent 0.
	EXPECT_EQ(S.parent, (std::vector<int64_t>{-1, 0}));
	EXPECT_EQ(S.roots, (std::vector<uint64_t>{0}));
	EXPECT_EQ(S.idmap.at("B"), 1u);
}

TEST(ProgramHeaderLineSet, CheckErrors)
{
	struct Case { char const * what; std::string text; std::string message; };
	// The constructor checks more than the @PG lines, so a bad line of another type fails too.
	std::vector<Case> const cases = {
		{"no ID", hd + "@PG\tPN:x\n", "PG line without ID field: @PG\tPN:x\n"},
		{"repeated ID", hd + "@PG\tID:B\n@PG\tID:A\n@PG\tID:B\n", "PG ID B is not unique.\n"},
		{"unknown PP", hd + "@PG\tID:A\n@PG\tID:B\tPP:Z\n", "PG line @PG\tID:B\tPP:Z references unknown PG ID via PP key.\n"},
		{"malformed other line", hd + "@X\tA:b\n", "Malformed SAM header line: @X\tA:b\n"},
	};
	for (auto const & c : cases)
		EXPECT_EQ(errorOf([&] { ProgramHeaderLineSet P(c.text); }), c.message) << c.what;
	// a cycle has no root
	EXPECT_NE(errorOf([] { ProgramHeaderLineSet(hd + "@PG\tID:A\tPP:B\n@PG\tID:B\tPP:A\n").getLastIdInChain(); }), "");
}

TEST(ProgramHeaderLineSet, AddProgramLine)
{
	struct Case { char const * what; std::string text, id, pn, cl, pp, vn, want; };
	// An empty argument leaves its field out. A taken ID gets apostrophes until it is free: A
	// becomes A', or A'' when A' exists. Tabs and line ends would split the new line into other
	// fields or lines, so each turns into one blank.
	std::vector<Case> const cases = {
		{"no @PG: after the last line", hd + "@CO\tc\n", "p", "p", "p a=1", "", "1.0",
			hd + "@CO\tc\n@PG\tID:p\tPN:p\tCL:p a=1\tVN:1.0\n"},
		{"ID made unique, after the last @PG", hd + "@PG\tID:A\n@PG\tID:B\tPP:A\n@CO\tafter\n", "A", "A", "", "B", "",
			hd + "@PG\tID:A\n@PG\tID:B\tPP:A\n@PG\tID:A'\tPN:A\tPP:B\n@CO\tafter\n"},
		{"two apostrophes", hd + "@PG\tID:A\n@PG\tID:A'\tPP:A\n", "A", "", "", "A'", "",
			hd + "@PG\tID:A\n@PG\tID:A'\tPP:A\n@PG\tID:A''\tPP:A'\n"},
		{"tabs and line ends in CL become blanks", hd, "p", "", "x\ty\nz\r", "", "",
			hd + "@PG\tID:p\tCL:x y z \n"},
	};
	for (auto const & c : cases)
		EXPECT_EQ(ProgramHeaderLineSet::addProgramLine(c.text, c.id, c.pn, c.cl, c.pp, c.vn), c.want) << c.what;

	EXPECT_EQ(errorOf([] { ProgramHeaderLineSet::addProgramLine(hd, "", "", "", "", ""); }), "ID is empty in addProgramLine\n");
	// B is not in the header either, so the ID==PP check comes before the lookup of PP.
	EXPECT_EQ(errorOf([] { ProgramHeaderLineSet::addProgramLine(hd + "@PG\tID:A\n", "B", "", "", "B", ""); }), "ID==PP in addProgramLine\n");
	EXPECT_EQ(errorOf([] { ProgramHeaderLineSet::addProgramLine(hd, "B", "", "", "Q", ""); }), "PP=Q does not exist in addProgramLine\n");
}

TEST(ProgramHeaderLineSet, UpdateHeader)
{
	struct Args { std::string commandLine; };
	BamHeader const H(hd + "@SQ\tSN:c\tLN:5\n@PG\tID:A\n@PG\tID:B\tPP:A\n@CO\tafter\n");
	// No parent is passed in; it is taken from the end of the chain, B. The name A is already an
	// ID, so the new one is A'.
	std::unique_ptr<BamHeader> U = BamHeaderUpdate::updateHeader(Args{"prog\tI=in.bam\nO=out.bam"}, H, "A", "2.0.185");
	EXPECT_EQ(U->text, hd + "@SQ\tSN:c\tLN:5\n@PG\tID:A\n@PG\tID:B\tPP:A\n"
		"@PG\tID:A'\tPN:A\tCL:prog I=in.bam O=out.bam\tPP:B\tVN:2.0.185\n@CO\tafter\n");
	EXPECT_EQ(U->getNumRef(), 1u);
	// The added line is now the chain end, so a further program would refer to it.
	EXPECT_EQ(ProgramHeaderLineSet(U->text).getLastIdInChain(), "A'");
}
