// Several inputs as one stream: combined header, concatenation, coordinate merge and the
// multi-input factory, checked against samtools where it has an answer.
#include "ExceptionMessage.hpp"
#include "BamFileSupport.hpp"

#include <tarvic/alnio/BamCat.hpp>
#include <tarvic/alnio/BamCatHeader.hpp>
#include <tarvic/alnio/BamMergeTemplate.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace orvanetest;
using namespace tarvic::alnio;

namespace
{
	// The flag is not derived from the reference, so a caller passing "*" must also pass 4 to mark
	// the record unmapped.
	std::string rec(std::string const & name, std::string const & ref, int64_t pos1, std::string const & aux = std::string(), int flag = 0)
	{
		return name + "\t" + std::to_string(flag) + "\t" + ref + "\t" + std::to_string(pos1) + "\t30\t" + (ref == "*" ? "*" : "4M") +
			"\t*\t0\t0\tACGT\tIIII" + (aux.empty() ? "" : "\t" + aux) + "\n";
	}

	struct Inputs
	{
		TempDir dir;
		// Runs parallel to files: entry i of both names the same BAM, here for our decoders and
		// there for the samtools command lines.
		std::vector<BamAlignmentDecoderInfo> infos;
		std::vector<std::string> files;
		void add(std::string const & sam)
		{
			// The number comes from files.size(), so the name has to be built before the push
			// below. The first input is in0, the next in1.
			std::string const base = dir.file("in" + std::to_string(files.size()));
			writeFile(base + ".sam", sam);
			// Without --no-PG samtools would add a @PG line of its own, and the tests comparing
			// whole header texts would fail.
			run("samtools view --no-PG -b -o " + base + ".bam " + base + ".sam");
			files.push_back(base + ".bam");
			infos.push_back(BamAlignmentDecoderInfo(base + ".bam"));
		}
	};

	std::vector<std::string> readAll(BamAlignmentDecoder & dec)
	{
		std::vector<std::string> V;
		while (dec.readAlignment())
			V.push_back(samLine(dec.getAlignment(), dec.getHeader()));
		return V;
	}

	std::string message(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no exception"); }

	std::string const sq = "@SQ\tSN:chr1\tLN:100000\n@SQ\tSN:chr2\tLN:50000\n";
}

TEST(BamMergeTest, MergeOfThreeSortedInputsMatchesSamtools)
{
	Inputs I;
	for (int k = 0; k < 3; ++k)
	{
		std::string sam = "@HD\tVN:1.6\tSO:coordinate\n" + sq;
		// Positions are rounded down to tens plus one: for k = 0, records 0 and 1 both land on 1,
		// and record 2 (14) on 11.
		for (int i = 0; i < 200; ++i)
			sam += rec("k" + std::to_string(k) + "_" + std::to_string(i), "chr1", 1 + (i * (7 + k)) % 5000 / 10 * 10); // many ties within and across inputs
		writeFile(I.dir.file("tmp.sam"), sam);
		std::string sorted = run("samtools sort --no-PG -O sam " + I.dir.file("tmp.sam"));
		// These lines can be appended after sorting because chr2 follows chr1 and the positions
		// rise. All three inputs use the same positions, so each one is a three-way tie.
		for (int i = 0; i < 20; ++i)
			sorted += rec("k" + std::to_string(k) + "_u" + std::to_string(i), "chr2", 100 + i * 1000);
		sorted += rec("k" + std::to_string(k) + "_none", "*", 0, "", 4);
		I.add(sorted);
	}
	BamMergeCoordinate M(I.infos);
	std::vector<std::string> ours = readAll(M);
	EXPECT_EQ("coordinate", BamHeader::getSortOrderStatic(M.getHeader().text, ""));
	std::string const merged = I.dir.file("merged.bam");
	run("samtools merge --no-PG -o " + merged + " " + I.files[0] + " " + I.files[1] + " " + I.files[2]);
	std::vector<std::string> theirs = lines(run("samtools view " + merged));
	// same records, both in coordinate order; ties come input by input
	std::vector<std::string> a = ours, b = theirs;
	std::sort(a.begin(), a.end());
	std::sort(b.begin(), b.end());
	EXPECT_EQ(b, a);
	// The exact order can be compared here because all placed records are on the forward strand,
	// where samtools also breaks ties by input.
	EXPECT_EQ(theirs, ours);
	// Each input gives 200 records on chr1, 20 on chr2 and one without a position: 3 * 221 = 663.
	EXPECT_EQ(663u, ours.size());
	EXPECT_EQ(0u, ours.back().find("k2_none"));
}

// Ties at one position on both strands. Our order for equal reference and position is input by
// input, and within an input its own order, whatever the strands. samtools merge puts forward
// records before reverse ones among equal positions and only then orders by input: the same
// records, another order of the tied ones.
TEST(BamMergeTest, TiesOnBothStrandsComeInputByInput)
{
	int const rev = 16;
	Inputs I;
	std::string const hd = "@HD\tVN:1.6\tSO:coordinate\n" + sq;
	// The reverse record comes first in this input, so a merge that looked at the strand would
	// deliver a_fwd before a_rev.
	I.add(hd + rec("a_rev", "chr1", 100, "", rev) + rec("a_fwd", "chr1", 100) + rec("a_next", "chr1", 101, "", rev));
	I.add(hd + rec("b_fwd", "chr1", 100) + rec("b_rev", "chr1", 100, "", rev) + rec("b_next", "chr1", 101));
	I.add(hd + rec("c_rev", "chr1", 100, "", rev) + rec("c_rev2", "chr1", 100, "", rev));
	BamMergeCoordinate M(I.infos);
	std::vector<std::string> names;
	while (M.readAlignment())
		names.push_back(M.getAlignment().getName());
	EXPECT_EQ((std::vector<std::string>{ "a_rev", "a_fwd", "b_fwd", "b_rev", "c_rev", "c_rev2", "a_next", "b_next" }), names);

	std::string const merged = I.dir.file("ties.bam");
	run("samtools merge --no-PG -o " + merged + " " + I.files[0] + " " + I.files[1] + " " + I.files[2]);
	std::vector<std::string> theirs;
	for (std::string const & line : lines(run("samtools view " + merged)))
		theirs.push_back(line.substr(0, line.find('\t')));
	std::vector<std::string> a = names, b = theirs;
	std::sort(a.begin(), a.end());
	std::sort(b.begin(), b.end());
	// Only the sets of names are compared, since samtools orders the tied records differently.
	EXPECT_EQ(b, a);
}

TEST(BamMergeTest, ConcatenationKeepsInputOrder)
{
	for (bool const streaming : { false, true })
	{
		Inputs I;
		I.add("@HD\tVN:1.6\tSO:unsorted\n" + sq + rec("a1", "chr2", 50) + rec("a2", "chr1", 10));
		I.add(sq); // empty input
		// other reference order: ids are rewritten onto the combined list
		I.add("@SQ\tSN:chr2\tLN:50000\n@SQ\tSN:chr1\tLN:100000\n" + rec("b1", "chr1", 5) + rec("b2", "chr2", 7));
		BamCat C(I.infos, true, streaming);
		std::vector<std::string> names;
		std::vector<int64_t> ranks;
		while (C.readAlignment())
		{
			// The reference is compared by name through the combined header, because the third
			// input numbers its references differently and a record whose id was not rewritten
			// would show the wrong name.
			names.push_back(C.getAlignment().getName() + std::string("@") + C.getHeader().getRefIDName(C.getAlignment().getRefID()));
			ranks.push_back(C.getAlignment().getRank());
		}
		EXPECT_EQ((std::vector<std::string>{ "a1@chr2", "a2@chr1", "b1@chr1", "b2@chr2" }), names) << streaming;
		// Ranks run on across the inputs, and the empty one uses up no number.
		EXPECT_EQ((std::vector<int64_t>{ 0, 1, 2, 3 }), ranks) << streaming;
		EXPECT_FALSE(C.readAlignment());
		// the same inputs cannot be merged
		EXPECT_EQ("BamMergeTemplate::BamMergeTemplate(): cannot merge, not all files are marked as sorted in the required order.\n",
			message([&] { BamMergeCoordinate M(I.infos); }));
	}
}

// Both inputs claim coordinate order, so the sort check passes and the merge gets as far as the
// reference lists. One puts chr1 before chr2 and the other the reverse, a cycle that no common
// order can satisfy.
TEST(BamMergeTest, MergeRefusals)
{
	Inputs I;
	I.add("@HD\tVN:1.6\tSO:coordinate\n" + sq + rec("a", "chr1", 5));
	I.add("@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr2\tLN:50000\n@SQ\tSN:chr1\tLN:100000\n" + rec("b", "chr2", 5));
	EXPECT_EQ("BamMergeTemplate::BamMergeTemplate(): cannot merge, order of reference sequences is inconsistent between files (no topological sorting of order graph possible).\n",
		message([&] { BamMergeCoordinate M(I.infos); }));
	// Concatenation needs no common reference order, so the same inputs are accepted here.
	BamCat C(I.infos);
	EXPECT_EQ(2u, readAll(C).size());
}

TEST(BamMergeTest, CombinedHeader)
{
	Inputs I;
	I.add("@HD\tVN:1.4\tSO:coordinate\tGO:query\n" + sq + "@RG\tID:x\tSM:a\n@PG\tID:aln\tPN:bwa\n@CO\thello\n");
	I.add("@HD\tVN:1.6\tSO:coordinate\tGO:query\n" + sq + "@RG\tID:x\tSM:b\n@PG\tID:aln\tPN:bwa\n@CO\thello\n@CO\tworld\n");
	BamCatHeader const H(I.infos);
	// The two read groups share an ID but differ in SM, so the second becomes x'. The programs get
	// numbered IDs and are chained through PP, and the comment found in both inputs is kept once.
	EXPECT_EQ("@HD\tVN:1.5\tSO:unknown\tGO:query\n" + sq + "@RG\tID:x\tSM:a\n@RG\tID:x'\tSM:b\n"
		"@PG\tID:aln_0\tPN:bwa\n@PG\tID:aln_1\tPN:bwa\tPP:aln_0\n@CO\thello\n@CO\tworld\n", H.bamheader->text);
	// The text says SO:unknown although both inputs are sorted; that fact is carried by this flag.
	EXPECT_TRUE(H.issorted);
	// the same merge from the file names
	BamCatHeader const N(I.files);
	EXPECT_EQ(N.bamheader->text, H.bamheader->text);
	EXPECT_TRUE(N.issorted);
	EXPECT_NE(message([&] { BamCatHeader const M(std::vector<std::string>{ I.files[0], I.dir.file("missing.bam") }); }), "no exception");

	Inputs one;
	one.add("@HD\tVN:1.4\tSO:queryname\tGO:query\n" + sq);
	BamCatHeader const H1(one.infos);
	// A single input keeps its header text unchanged, including the version and sort order that
	// are rewritten when there are several.
	EXPECT_EQ("@HD\tVN:1.4\tSO:queryname\tGO:query\n" + sq, H1.bamheader->text);
	// The flag stands for coordinate order, so an input sorted by query name does not set it.
	EXPECT_FALSE(H1.issorted);
}

TEST(BamMergeTest, ReadGroupAndProgramRewrite)
{
	Inputs I;
	I.add("@HD\tVN:1.6\tSO:coordinate\n" + sq + "@RG\tID:x\tSM:a\n@PG\tID:aln\tPN:bwa\n" + rec("r0", "chr1", 5, "RG:Z:x\tPG:Z:aln"));
	I.add("@HD\tVN:1.6\tSO:coordinate\n" + sq + "@RG\tID:x\tSM:b\n@PG\tID:aln\tPN:bwa\n" +
		rec("r1", "chr1", 5, "RG:Z:x\tPG:Z:aln") + rec("r2", "chr1", 6, "RG:Z:zz"));
	BamMergeCoordinate M(I.infos);
	std::vector<std::string> got;
	while (M.readAlignment())
	{
		BamAlignment const & A = M.getAlignment();
		char const * rg = A.getAuxString("RG");
		char const * pg = A.getAuxString("PG");
		// r2 has no PG tag, so the pointer is null; the dash avoids building a string from it.
		got.push_back(A.getName() + std::string(" ") + (rg ? rg : "-") + " " + (pg ? pg : "-"));
	}
	// r2's RG names no read group of its own input and stays as it is
	EXPECT_EQ((std::vector<std::string>{ "r0 x aln_0", "r1 x' aln_1", "r2 zz -" }), got);

	// An unknown PG is an error, unlike the unknown RG of r2 above, which is passed through.
	Inputs bad;
	bad.add("@HD\tVN:1.6\tSO:coordinate\n" + sq + "@PG\tID:aln\tPN:bwa\n" + rec("r0", "chr1", 5, "PG:Z:nope"));
	bad.add("@HD\tVN:1.6\tSO:coordinate\n" + sq);
	EXPECT_EQ("Unknown PG id in mapPG: nope\n", message([&] { BamMergeCoordinate X(bad.infos); readAll(X); }));
}

TEST(BamMergeTest, MultiInputFactory)
{
	Inputs I;
	I.add("@HD\tVN:1.6\tSO:coordinate\n" + sq + rec("a", "chr1", 50));
	I.add("@HD\tVN:1.6\tSO:coordinate\n" + sq + rec("b", "chr1", 10));
	tarvic::util::ArgInfo A;
	A.insertKey("I", I.files[0]);
	A.insertKey("I", I.files[1]);
	struct Case { bool concatenate; std::vector<std::string> names; };
	Case const cases[] = { { false, { "b", "a" } }, { true, { "a", "b" } } };
	for (Case const & c : cases)
	{
		auto W = BamMultiAlignmentDecoderFactory::construct(A, false, nullptr, std::cin, c.concatenate);
		std::vector<std::string> names;
		while (W->getDecoder().readAlignment())
			names.push_back(W->getDecoder().getAlignment().getName());
		EXPECT_EQ(c.names, names) << c.concatenate;
	}
	tarvic::util::ArgInfo one;
	one.insertKey("I", I.files[1]);
	auto W = BamMultiAlignmentDecoderFactory::construct(one, false, nullptr, std::cin);
	EXPECT_EQ(I.files.size(), 2u);
	EXPECT_EQ(1u, readAll(W->getDecoder()).size());
	// A lone input must not be wrapped in a concatenating decoder; the pointer cast gives null
	// when the object is of another type.
	EXPECT_EQ(nullptr, dynamic_cast<BamCat *>(&W->getDecoder()));
}
