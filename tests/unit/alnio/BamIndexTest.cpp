// Index reading, range parsing and range decoding, checked against samtools on small files.
#include "ExceptionMessage.hpp"
#include "BamFileSupport.hpp"

#include <tarvic/alnio/BamIndex.hpp>
#include <tarvic/alnio/BamRangeDecoder.hpp>
#include <tarvic/alnio/BamRangeParser.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>

using namespace orvanetest;
using tarvic::alnio::BamHeader;
using tarvic::alnio::BamIndex;
using tarvic::alnio::BamRangeDecoder;
using tarvic::alnio::BamRangeParser;

namespace
{
	// 2^26 = 67108864 bases is the width of a level-1 bin in the BAI scheme, so 1-based position
	// 67108865 is the first in the second such bin.
	int64_t const b26 = int64_t(1) << 26;

	// SEQ gets the length the CIGAR asks for, because samtools refuses a record where the two
	// disagree.
	std::string samRecord(std::string const & name, std::string const & ref, int64_t pos1, std::string const & cigar, int flag = 0)
	{
		std::string seq;
		if (cigar == "*")
			seq = "ACGT";
		else
		{
			// query length of the CIGAR
			int64_t n = 0, len = 0;
			// For "20M500N30M" the loop adds 20, passes over the 500 because N uses no read bases,
			// and adds 30: a sequence of 50.
			for (char c : cigar)
			{
				if (c >= '0' && c <= '9')
					n = n * 10 + (c - '0');
				else
				{
					if (c == 'M' || c == 'I' || c == 'S' || c == '=' || c == 'X')
						len += n;
					n = 0;
				}
			}
			seq = std::string(len, 'A');
		}
		return name + "\t" + std::to_string(flag) + "\t" + ref + "\t" + std::to_string(pos1) + "\t30\t" + cigar + "\t*\t0\t0\t" + seq + "\t*\n";
	}

	// a sorted BAM with records in the interesting places, indexed as BAI and CSI by samtools
	struct IndexedFiles
	{
		TempDir dir;
		// Set in the constructor, which sorts but makes no index: each test creates the index
		// kinds and names it needs, and can start with none.
		std::string bam;
		IndexedFiles()
		{
			std::string sam = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:" + std::to_string(2 * b26 + 1000) +
				"\n@SQ\tSN:chr2\tLN:100000\n@SQ\tSN:empty\tLN:5000\n";
			uint64_t id = 0;
			auto add = [&](std::string const & ref, int64_t pos1, std::string const & cigar, int flag = 0)
			{
				sam += samRecord("r" + std::to_string(id++), ref, pos1, cigar, flag);
			};
			// Starts run from 1 to 55464, over several 16384-base windows. Every seventh record
			// covers 550 reference bases through its skip, so overlap has to follow the reference
			// span, not the read length.
			for (int64_t i = 0; i < 1500; ++i)
				add("chr1", 1 + i * 37, (i % 7 == 0) ? "20M500N30M" : "50M");
			add("chr1", 16380, "10M");        // crosses a 16384 window
			add("chr1", 70000, "*");           // no reference span
			add("chr1", 70000, "*", 4);        // placed unmapped
			// Covers 1-based positions 67108859 to 67108868, so regions on either side of the
			// boundary must both return it.
			add("chr1", b26 - 5, "10M");       // crosses the level-1 boundary: bin 0
			add("chr1", b26 - 100, "50M");
			add("chr1", b26 + 10, "50M");
			for (int64_t i = 0; i < 500; ++i)
				add("chr1", b26 + 1000 + i * 101, "40M");
			add("chr1", 2 * b26 - 20, "100M"); // crosses the next level-1 boundary
			for (int64_t i = 0; i < 300; ++i)
				add("chr2", 1 + i * 300, "60M");
			add("*", 0, "*", 4);
			writeFile(dir.file("in.sam"), sam);
			bam = dir.file("in.bam");
			run("samtools sort -o " + bam + " " + dir.file("in.sam") + " 2>/dev/null");
		}
	};

	// Only the BAM name is passed on, so a test has to create the index before calling this.
	std::vector<std::string> ours(std::string const & bam, std::string const & ranges, bool putrank = false)
	{
		BamRangeDecoder dec(bam, ranges, putrank);
		std::vector<std::string> V;
		while (dec.readAlignment())
			V.push_back(samLine(dec.getAlignment(), dec.getHeader()));
		return V;
	}

	std::string message(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no exception"); }
}

TEST(BamIndexTest, RangeDecoderMatchesSamtoolsForBaiAndCsi)
{
	IndexedFiles F;
	std::string const regions[] = {
		"chr1", "chr2", "empty", "chr1:1-1", "chr1:100", "chr1:16384-16384", "chr1:16385-16390",
		"chr1:70000-70000", "chr1:70001-70001", "chr1:67108865-67108870", "chr1:67108859-67108859",
		"chr1:67108860-67108864", "chr1:67108900-67109000", "chr1:134217700-134217800",
		"chr1:134217729", "chr1:1,000-2,000", "chr1:40000-60000", "chr2:30000-30001",
		"chr2:99999-100000", "chr1:200000-300000"
	};
	for (std::string const kind : { "bai", "csi" })
	{
		// Each index kind gets its own copy of the BAM. With both indexes beside one file the
		// lookup would prefer the CSI and the BAI would go untested.
		std::string const bam = F.dir.file(std::string("x") + kind + ".bam");
		run("cp " + F.bam + " " + bam + " && samtools index " + (kind == std::string("csi") ? "-c " : "") + bam);
		for (std::string const & r : regions)
			EXPECT_EQ(lines(run("samtools view " + bam + " '" + r + "'")), ours(bam, r)) << kind << " " << r;
		// several ranges at once, separated by any white space, read one after the other
		std::vector<std::string> want = lines(run("samtools view " + bam + " chr2:1-500 chr1:67108800-67108900 chr2:1-500"));
		// The repeated range must deliver its records twice, as samtools does, so ranges are
		// neither merged nor sorted. The blanks at both ends must not produce an empty range.
		EXPECT_EQ(want, ours(bam, " chr2:1-500\tchr1:67108800-67108900\n chr2:1-500 ")) << kind;
		EXPECT_FALSE(want.empty());
	}
}

// Indexes are added from the lowest precedence to the highest and the earlier ones stay in place,
// so each step shows that the new name wins over those already there. Adding them in another order
// would prove less.
TEST(BamIndexTest, IndexFileLookupOrder)
{
	IndexedFiles F;
	std::string const base = F.dir.file("in");
	EXPECT_NE(std::string::npos, message([&] { BamRangeDecoder::deriveBamIndexName(F.bam); }).find("Unable to find index for file " + F.bam));
	run("samtools index " + F.bam + " " + base + ".bai");
	EXPECT_EQ(base + ".bai", BamRangeDecoder::deriveBamIndexName(F.bam));
	run("samtools index " + F.bam + " " + F.bam + ".bai");
	EXPECT_EQ(F.bam + ".bai", BamRangeDecoder::deriveBamIndexName(F.bam));
	run("samtools index -c " + F.bam + " " + base + ".csi");
	EXPECT_EQ(base + ".csi", BamRangeDecoder::deriveBamIndexName(F.bam));
	run("samtools index -c " + F.bam + " " + F.bam + ".csi");
	EXPECT_EQ(F.bam + ".csi", BamRangeDecoder::deriveBamIndexName(F.bam));
	// the record checks hold with either index
	EXPECT_EQ(lines(run("samtools view " + F.bam + " chr2")), ours(F.bam, "chr2"));
}

TEST(BamIndexTest, PutRankNumbersDeliveredRecords)
{
	IndexedFiles F;
	run("samtools index " + F.bam);
	BamRangeDecoder dec(F.bam, "chr2:1-1000 chr2:1-1000", true);
	uint64_t n = 0;
	while (dec.readAlignment())
	{
		EXPECT_EQ(n, dec.getAlignment().getRank("ZR")) << n;
		++n;
	}
	// Records on chr2 start at 1, 301, 601, 901, 1201 and so on, so chr2:1-1000 holds four. The
	// second pass over the same range continues with ranks 4 to 7 instead of starting again at 0.
	EXPECT_EQ(8u, n);
}

TEST(BamIndexTest, ParserAndRangeErrors)
{
	// The second name contains both separators of the range syntax, so "a:b-c:5-6" parses only if
	// the text is split at its last colon.
	BamHeader const H(std::string("@SQ\tSN:chr1\tLN:1000\n@SQ\tSN:a:b-c\tLN:50\n"));
	struct Case { std::string text; std::string repr; };
	Case const cases[] = {
		{ "chr1", "BamRangeChromosome(chr1,0,[0,1000))" },
		{ "chr1:100", "BamRangeHalfOpen(chr1,0,[99,1000))" },
		{ "chr1:100-200", "BamRangeInterval(chr1,0,[99,200))" },
		{ "chr1:1,000-2,000", "BamRangeInterval(chr1,0,[999,2000))" },
		{ "a:b-c:5-6", "BamRangeInterval(a:b-c,1,[4,6))" },
	};
	// The printed form holds the name, the reference index and a zero-based half-open interval:
	// 100-200 becomes [99,200), and a missing end becomes the sequence length, 1000.
	for (Case const & c : cases)
	{
		auto R = BamRangeParser::parse(c.text, H);
		ASSERT_EQ(1u, R.size()) << c.text;
		std::ostringstream o;
		R[0]->toStream(o);
		EXPECT_EQ(c.repr, o.str()) << c.text;
	}
	EXPECT_EQ(3u, BamRangeParser::parse("chr1 \t chr1:5\n\nchr1:1-2", H).size());
	EXPECT_TRUE(BamRangeParser::parse(" \t\n", H).empty());
	EXPECT_EQ("Found invalid range character in 1x0\n", message([&] { BamRangeParser::parse("chr1:1x0", H); }));
	// A number too large for 64 bits is reported like a bad character and must not wrap round to
	// some valid position.
	EXPECT_EQ("Found invalid range character in 99999999999999999999\n", message([&] { BamRangeParser::parse("chr1:99999999999999999999", H); }));
	// a name holding ':' needs a position after it
	EXPECT_EQ("Found invalid range character in b\n", message([&] { BamRangeParser::parse("a:b-c", H); }));
	EXPECT_EQ("Reference name chr9 does not exist in file.\n", message([&] { BamRangeParser::parse("chr9:1-5", H); }));
}

namespace
{
	// Appends the low n bytes of v, lowest first: 4681 is 0x1249, so with n = 4 it becomes 49 12
	// 00 00. n must not exceed 8, or the shift would reach the width of v.
	void le(std::string & s, uint64_t v, int n)
	{
		for (int i = 0; i < n; ++i)
			s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
	}
}

TEST(BamIndexTest, ReadsHandMadeIndexesAndMergesChunks)
{
	// BAI: ref 0 with bins 4681 (chunks [10,20), [20,25)) and 0 ([15,30)), ref 1 empty
	std::string bai("BAI\1", 4);
	le(bai, 2, 4);
	le(bai, 2, 4);
	// 4681 is the first bin of the finest level and is written before bin 0, so the reader has to
	// sort. Its two chunks touch at 20.
	le(bai, 4681, 4); le(bai, 2, 4); le(bai, 10, 8); le(bai, 20, 8); le(bai, 20, 8); le(bai, 25, 8);
	le(bai, 0, 4); le(bai, 1, 4); le(bai, 15, 8); le(bai, 30, 8);
	le(bai, 1, 4); le(bai, 7, 8);
	le(bai, 0, 4); le(bai, 0, 4);
	std::istringstream in(bai);
	BamIndex I(in);
	EXPECT_EQ(14u, I.min_shift);
	EXPECT_EQ(5u, I.depth);
	ASSERT_EQ(2u, I.refs.size());
	EXPECT_EQ(0u, I.refs[0].bins[0].bin); // sorted by number
	EXPECT_EQ(1u, I.refs[0].linear.intervals.size());
	ASSERT_NE(nullptr, I.getBin(0, 4681));
	EXPECT_EQ(nullptr, I.getBin(0, 4682));
	EXPECT_EQ(nullptr, I.getBin(2, 0));
	EXPECT_EQ(nullptr, I.getBin(-1, 0));
	std::vector<BamIndex::chunk_type> const want = { { 10, 30 } };
	// The region falls in bins 0 and 4681. Sorted by start, their chunks are [10,20), [15,30) and
	// [20,25), which touch or overlap and so collapse into one.
	EXPECT_EQ(want, I.reg2chunks(0, 0, 100));
	EXPECT_TRUE(I.reg2chunks(1, 0, 100).empty());
	EXPECT_TRUE(I.reg2chunks(5, 0, 100).empty());
	// a region inside one level-1 bin still sees bin 0
	std::vector<BamIndex::chunk_type> const zero = { { 15, 30 } };
	// 20000000 >> 14 is 1220, so the finest bin would be 5901, which this index lacks. The window
	// also lies far beyond the single linear entry.
	EXPECT_EQ(zero, I.reg2chunks(0, 20000000, 20000010));

	// CSI with own parameters, aux data and loffsets
	std::string csi("CSI\1", 4);
	le(csi, 15, 4); le(csi, 6, 4); le(csi, 3, 4); csi += "xyz";
	le(csi, 1, 4);
	// With depth 6 the finest level starts at bin 37449. The loffset 999 lies past the chunk's
	// end, yet the chunk is still expected below.
	le(csi, 1, 4); le(csi, 37449, 4); le(csi, 999, 8); le(csi, 1, 4); le(csi, 100, 8); le(csi, 200, 8);
	std::istringstream cin(csi);
	BamIndex C(cin);
	EXPECT_EQ(15u, C.min_shift);
	EXPECT_EQ(6u, C.depth);
	ASSERT_NE(nullptr, C.getBin(0, 37449));
	std::vector<BamIndex::chunk_type> const cw = { { 100, 200 } };
	EXPECT_EQ(cw, C.reg2chunks(0, 0, 10));

	// errors, including every truncation of a valid index
	struct Err { std::string data; std::string msg; };
	// The CSI cut at 18 leaves two of the three aux bytes. The BAI cut at 6 splits the reference
	// count, and the one at 20 ends just before the first chunk offset, hence the lengths 4 and 8
	// in the messages.
	Err const errs[] = {
		{ "BA", "[E] Failed to read magic (first four bytes) in BamIndex::init.\n" },
		{ "BAM\1xxxx", "[E] BamIndex::init: unknown file format (neither bai nor csi)\n" },
		{ csi.substr(0, 18), "[E] BamIndex::init: found EOF/error while reading aux data\n" },
		{ bai.substr(0, 6), "Failed to little endian number of length 4 in BamIndex::getLEInteger.\n" },
		{ bai.substr(0, 20), "Failed to little endian number of length 8 in BamIndex::getLEInteger.\n" },
	};
	for (Err const & e : errs)
		EXPECT_EQ(e.msg, message([&] { std::istringstream s(e.data); BamIndex X(s); })) << e.msg;
	for (uint64_t n = 4; n < bai.size(); ++n)
		EXPECT_NE("no exception", message([&] { std::istringstream s(bai.substr(0, n)); BamIndex X(s); })) << n;
	// a huge count with no data behind it fails without allocating for it
	std::string huge("BAI\1", 4);
	le(huge, 0xFFFFFFFFu, 4);
	le(huge, 0xFFFFFFFFu, 4);
	EXPECT_NE("no exception", message([&] { std::istringstream s(huge); BamIndex X(s); }));
}

// BamIndex searches in another order than deriveBamIndexName: in.csi, in.bam.csi, in.bai,
// in.bam.bai. The CSI names still come first, but within a kind the replaced suffix wins over the
// appended one.
TEST(BamIndexTest, OpenedByBamFileName)
{
	IndexedFiles F;
	std::string const base = F.dir.file("in");
	std::string const unknown = "[E] BamIndex::init: unknown file format (neither bai nor csi)\n";
	EXPECT_EQ(message([&] { BamIndex I(F.dir.file("none.bam")); }), "BamIndex::BamIndex(std::string const &): Cannot find index " + F.dir.file("none.bam") + "\n");
	// the BAM itself opens, so with no index beside it, it is read as one (and refused)
	EXPECT_EQ(message([&] { BamIndex I(F.bam); }), unknown);

	// each step adds a file that comes earlier in the search order; a damaged one shows it was chosen
	run("samtools index " + F.bam + " " + F.bam + ".bai");
	EXPECT_EQ(BamIndex(F.bam).getRefs().size(), 3u);
	writeFile(base + ".bai", "damaged");
	EXPECT_EQ(message([&] { BamIndex I(F.bam); }), unknown);
	run("samtools index -c " + F.bam + " " + F.bam + ".csi");
	BamIndex const csi(F.bam);
	ASSERT_EQ(csi.getRefs().size(), 3u);
	EXPECT_FALSE(csi.getRefs()[0].bins.empty());
	EXPECT_TRUE(csi.getRefs()[2].bins.empty());
	writeFile(base + ".csi", "damaged");
	EXPECT_EQ(message([&] { BamIndex I(F.bam); }), unknown);

	// an index file named directly
	EXPECT_EQ(BamIndex(F.bam + ".bai").getRefs().size(), 3u);
}
