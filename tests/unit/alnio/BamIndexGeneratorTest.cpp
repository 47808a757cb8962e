// Indexes generated while writing a BAM file, checked with samtools (view -X, idxstats) against
// samtools' own index of the same file.
#include "ExceptionMessage.hpp"
#include "BamFileSupport.hpp"
#include "RecordBuilder.hpp"

#include <tarvic/alnio/BamDecoderWrapper.hpp>
#include <tarvic/alnio/BamRangeDecoder.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/BgzfDeflateOutputCallbackBamIndex.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

using namespace orvanetest;
using tarvic::alnio::BamAlignmentDecoder;
using tarvic::alnio::BamDecoderWrapper;
using tarvic::alnio::BamWriter;
using tarvic::alnio::BgzfDeflateOutputCallbackBamIndex;

namespace
{
	// 67108864 bases; chr1 in sortedSam() is twice this long, so that records fall on both sides
	// of the boundary.
	int64_t const b26 = int64_t(1) << 26;

	// pos1 is 1-based, as in SAM text. seqlen must equal the number of read bases the CIGAR
	// consumes, where N does not count: 30M2000N30M goes with 60.
	std::string rec(std::string const & name, std::string const & ref, int64_t pos1, std::string const & cigar, int64_t seqlen, int flag = 0)
	{
		return name + "\t" + std::to_string(flag) + "\t" + ref + "\t" + std::to_string(pos1) + "\t30\t" + cigar + "\t*\t0\t0\t" +
			std::string(seqlen, 'C') + "\t*\n";
	}

	// converts SAM text to BAM with samtools (input order kept)
	std::string toBam(TempDir const & dir, std::string const & name, std::string const & sam)
	{
		writeFile(dir.file(name + ".sam"), sam);
		std::string const bam = dir.file(name + ".src.bam");
		run("samtools view -b -o " + bam + " " + dir.file(name + ".sam"));
		return bam;
	}

	// copies a BAM file through our writer with the index callback; returns the new file's name
	std::string writeIndexed(TempDir const & dir, std::string const & src, std::string const & indexname, int level = 1)
	{
		// The name is fixed, so a second call in the same directory replaces the earlier output.
		std::string const out = dir.file("ours.bam");
		BgzfDeflateOutputCallbackBamIndex cb(dir.file("idxtmp"));
		// The writer gets the address of this vector, which in turn points to cb, so both are
		// declared outside the block in which the writer lives.
		std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs(1, &cb);
		{
			BamDecoderWrapper W(src);
			BamAlignmentDecoder & dec = W.getDecoder();
			BamWriter writer(out, dec.getHeader(), level, &cbs);
			while (dec.readAlignment())
				writer.writeAlignment(dec.getAlignment());
			writer.flush();
		}
		// The index is written only after the writer has been flushed and destroyed, so cb has by
		// then received everything the writer put out.
		cb.flush(indexname);
		return out;
	}

	std::string message(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no exception"); }

	std::string sortedSam()
	{
		// Records must be added in coordinate order from here on, because the generator refuses
		// anything else. The references none and chr3 get no records, which tests empty entries
		// between and after used ones.
		std::string sam = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:" + std::to_string(2 * b26) +
			"\n@SQ\tSN:chr2\tLN:100000\n@SQ\tSN:none\tLN:100\n@SQ\tSN:chr3\tLN:5000\n@SQ\tSN:chr4\tLN:5000\n";
		uint64_t id = 0;
		auto add = [&](std::string const & ref, int64_t pos1, std::string const & cigar, int64_t len, int flag = 0)
		{
			sam += rec("r" + std::to_string(id++), ref, pos1, cigar, len, flag);
		};
		add("chr1", 50000, "40M", 40); // windows before the first record stay at offset 0
		// Starts run from 60000 to 60000 + 2999 * 41 = 182959, still below the next record at
		// 190000. Every ninth read has a gap and spans 2060 bases instead of 60.
		for (int64_t i = 0; i < 3000; ++i)
			add("chr1", 60000 + i * 41, (i % 9 == 0) ? "30M2000N30M" : "60M", 60);
		add("chr1", 190000, "4S", 4);    // mapped without reference span
		add("chr1", 190000, "*", 4, 4); // placed unmapped
		// The read covers 67108854 to 67108883 and so lies on both sides of b26.
		add("chr1", b26 - 10, "30M", 30); // crosses the level-1 boundary
		for (int64_t i = 0; i < 300; ++i)
			add("chr1", b26 + i * 50, "80M", 80);
		// Every tenth of the 200 reads is flagged unmapped but keeps its position, so 20 of them
		// belong in the unmapped count of chr2.
		for (int64_t i = 0; i < 200; ++i)
			add("chr2", 1 + i * 400, "100M", 100, (i % 10 == 0) ? 4 : 0);
		add("chr4", 10, "10M", 10);
		// Records without a reference have to come last in a sorted file.
		add("*", 0, "*", 4, 4);
		add("*", 0, "*", 4, 4);
		return sam;
	}
}

TEST(BamIndexGeneratorTest, SamtoolsReadsGeneratedBaiAndCsi)
{
	TempDir dir;
	std::string const src = toBam(dir, "in", sortedSam());
	std::string const ref = dir.file("ref.bam");
	// samtools indexes its own copy of the same input, and the results from that copy are the
	// expected ones throughout.
	run("cp " + src + " " + ref + " && samtools index " + ref);
	std::string const idxstats = run("samtools idxstats " + ref);
	// The list mixes whole references, two of them empty, with single positions and with ranges
	// close to 67108864, where a wrong bin or a wrong linear offset would lose records.
	std::string const regions[] = { "chr1", "chr2", "chr3", "chr4", "none", "chr1:1-100000", "chr1:50001-50001",
		"chr1:100000-110000", "chr1:190000-190000", "chr1:67108860-67108870", "chr1:67108870-67109000",
		"chr1:67120000", "chr2:40000-40100" };
	for (std::string const ext : { ".bai", ".csi" })
	{
		// The index gets the name of the BAM file plus the extension, so that idxstats and the
		// range decoder, which are given only the BAM name, can find it.
		std::string const bam = writeIndexed(dir, src, dir.file("ours.bam") + ext);
		std::string const index = bam + ext;
		std::string const head = readFile(index).substr(0, 4);
		// The extension of the requested name selects the format here; references too long for BAI
		// are the exception, see LongReferenceGivesCsi.
		EXPECT_EQ(ext == std::string(".csi") ? std::string("CSI\1", 4) : std::string("BAI\1", 4), head);
		EXPECT_EQ(idxstats, run("samtools idxstats " + bam)) << ext;
		for (std::string const & r : regions)
		{
			std::string const want = run("samtools view " + ref + " '" + r + "'");
			EXPECT_EQ(want, run("samtools view -X " + bam + " " + index + " '" + r + "'")) << ext << " " << r;
			// our own range reader on our own index
			tarvic::alnio::BamRangeDecoder dec(bam, r);
			std::string got;
			while (dec.readAlignment())
				got += samLine(dec.getAlignment(), dec.getHeader()) + "\n";
			EXPECT_EQ(want, got) << ext << " " << r;
		}
		// Removed so that the .bai file of the first round cannot be picked up in place of the
		// .csi file of the second.
		run("rm -f " + index);
	}
}

TEST(BamIndexGeneratorTest, BlockBoundariesAndSplitRecords)
{
	// stored blocks (level 0) of 64 KiB: large records split over two and three blocks
	TempDir dir;
	std::string sam = "@SQ\tSN:c\tLN:1000000\n";
	for (int64_t i = 0; i < 40; ++i)
	{
		// A read of 70000 bases takes 35000 bytes of packed sequence and 70000 of qualities, more
		// than one 64 KiB block can hold. The shorter reads between them make the record starts
		// fall at varying places in the blocks.
		int64_t const len = (i % 4 == 0) ? 70000 : 3000 + i * 17;
		sam += rec("q" + std::to_string(i), "c", 1 + i * 20000, std::to_string(len) + "M", len);
	}
	std::string const src = toBam(dir, "big", sam);
	std::string const ref = dir.file("ref.bam");
	run("cp " + src + " " + ref + " && samtools index " + ref);
	std::string const bam = writeIndexed(dir, src, dir.file("ours.bam.bai"), 0);
	EXPECT_EQ(run("samtools idxstats " + ref), run("samtools idxstats " + bam));
	// Position 20001 is the start of q1 and is also covered by q0, which runs from 1 to 70000, so
	// the query must reach back to a record that begins earlier.
	for (std::string const r : { "c", "c:20001-20001", "c:100000-140000", "c:700000-800000" })
		EXPECT_EQ(run("samtools view " + ref + " " + r), run("samtools view -X " + bam + " " + bam + ".bai " + r)) << r;
}

TEST(BamIndexGeneratorTest, ManyChunksAndWindowsSpillSeveralFragments)
{
	// more bin chunks and linear windows than one buffer holds: several sorted fragments merged
	TempDir dir;
	// Each record starts in a 16384 base window of its own. Every second one spans 20010 bases
	// through its gap and so reaches beyond its window. The reference has 327780000 bases, which
	// is below 2^29 and still fits BAI.
	int64_t const n = 20000;
	std::string sam = "@SQ\tSN:c\tLN:" + std::to_string(n * 16384 + 100000) + "\n";
	for (int64_t i = 0; i < n; ++i)
		sam += rec("m" + std::to_string(i), "c", 1 + i * 16384, (i % 2) ? "5M20000N5M" : "10M", 10);
	std::string const src = toBam(dir, "many", sam);
	std::string const ref = dir.file("ref.bam");
	run("cp " + src + " " + ref + " && samtools index " + ref);
	std::string const bam = writeIndexed(dir, src, dir.file("ours.bam.bai"));
	EXPECT_EQ(run("samtools idxstats " + ref), run("samtools idxstats " + bam));
	for (std::string const r : { "c:1-1", "c:16385-16390", "c:100000000-100100000", "c:327000000-327700000", "c:1-5000000" })
		EXPECT_EQ(run("samtools view " + ref + " " + r), run("samtools view -X " + bam + " " + bam + ".bai " + r)) << r;
}

TEST(BamIndexGeneratorTest, LongReferenceGivesCsi)
{
	TempDir dir;
	// BAI bins end at 2^29 = 536870912, and this reference is 1000 bases longer.
	int64_t const len = (int64_t(1) << 29) + 1000;
	std::string sam = "@SQ\tSN:long\tLN:" + std::to_string(len) + "\n";
	for (int64_t i = 0; i < 20; ++i)
		sam += rec("l" + std::to_string(i), "long", 1 + i * (len / 20), "50M", 50);
	// Starts at 536871852, past the end of what BAI can address; the region query at the end of
	// the test must return this record.
	sam += rec("end", "long", len - 60, "50M", 50);
	std::string const src = toBam(dir, "long", sam);
	std::string const bam = writeIndexed(dir, src, dir.file("ours.bam.bai"));
	std::string const idx = readFile(bam + ".bai");
	ASSERT_GE(idx.size(), 12u);
	// CSI is written although the requested name ends in .bai.
	EXPECT_EQ(std::string("CSI\1", 4), idx.substr(0, 4));
	// A shift of 15 with depth 5 covers 2^(15 + 3 * 5) = 2^30 bases, enough for this length, while
	// 14 would stop at 2^29.
	EXPECT_EQ(15, static_cast<uint8_t>(idx[4])); // min_shift
	EXPECT_EQ(5, static_cast<uint8_t>(idx[8]));  // depth
	std::string const ref = dir.file("ref.bam");
	run("cp " + src + " " + ref + " && samtools index -c " + ref);
	EXPECT_EQ(run("samtools idxstats " + ref), run("samtools idxstats " + bam));
	std::string const r = "long:" + std::to_string(len - 100) + "-" + std::to_string(len);
	std::string const want = run("samtools view " + ref + " " + r);
	// Without this check two empty outputs would compare equal and the test would prove nothing.
	EXPECT_FALSE(want.empty());
	EXPECT_EQ(want, run("samtools view -X " + bam + " " + bam + ".bai " + r));
}

TEST(BamIndexGeneratorTest, UnplacedOnlyAndUnsortedInput)
{
	TempDir dir;
	{
		std::string const sam = "@SQ\tSN:a\tLN:100\n@SQ\tSN:b\tLN:100\n" + rec("u1", "*", 0, "*", 4, 4) + rec("u2", "*", 0, "*", 4, 4);
		std::string const src = toBam(dir, "unplaced", sam);
		std::string const bam = writeIndexed(dir, src, dir.file("ours.bam.bai"));
		std::string expect("BAI\1", 4);
		// After the magic come n_ref = 2, then for each reference a zero bin count and a zero
		// window count, 2 * 8 = 16 bytes, and last the 64 bit number of unplaced records, 2.
		expect += std::string("\2\0\0\0", 4) + std::string(16, '\0') + std::string("\2\0\0\0\0\0\0\0", 8);
		EXPECT_EQ(expect, readFile(bam + ".bai"));
		EXPECT_EQ("a\t100\t0\t0\nb\t100\t0\t0\n*\t0\t0\t2\n", run("samtools idxstats " + bam));
	}
	{
		// a reference whose only record has no position keeps its counts, and so do the later
		// ones (samtools turns such SAM lines into unplaced records, so the file is built here)
		tarvic::alnio::BamHeader const H(std::string("@SQ\tSN:a\tLN:100\n@SQ\tSN:b\tLN:100\n"));
		// Positions are 0-based here, and -1 means none. p names reference a without a position,
		// so it must count as unmapped on a and not among the unplaced records, and m after it
		// must still be indexed on b.
		RecordSpec p, m, u;
		p.name = "p"; p.refid = 0; p.pos = -1; p.flags = 4; p.cigar = "";
		m.name = "m"; m.refid = 1; m.pos = 4;
		u.name = "u"; u.refid = -1; u.pos = -1; u.flags = 4; u.cigar = "";
		std::string const bam = dir.file("nopos.bam");
		BgzfDeflateOutputCallbackBamIndex cb(dir.file("nopostmp"));
		std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs(1, &cb);
		{
			BamWriter writer(bam, H, 1, &cbs);
			for (RecordSpec const * r : { &p, &m, &u })
				writer.writeAlignment(buildRecord(*r));
			writer.flush();
		}
		cb.flush(bam + ".bai");
		EXPECT_EQ("a\t100\t0\t1\nb\t100\t1\t0\n*\t0\t0\t1\n", run("samtools idxstats " + bam));
		EXPECT_EQ("m\n", run("samtools view " + bam + " b | cut -f1"));
	}
	struct Case { std::string sam; };
	Case const cases[] = {
		{ rec("x", "a", 50, "5M", 5) + rec("y", "a", 49, "5M", 5) },  // position goes back
		{ rec("x", "b", 50, "5M", 5) + rec("y", "a", 60, "5M", 5) },  // reference goes back
		{ rec("x", "*", 0, "*", 4, 4) + rec("y", "a", 60, "5M", 5) }, // unplaced before placed
	};
	for (Case const & c : cases)
	{
		std::string const src = toBam(dir, "unsorted", "@SQ\tSN:a\tLN:100\n@SQ\tSN:b\tLN:100\n" + c.sam);
		// All three violations give the same message, which must reach the caller of writeIndexed.
		EXPECT_EQ("BamIndexGenerator: File is not sorted by coordinate, cannot create index if output is not coordinate sorted.\n",
			message([&] { writeIndexed(dir, src, dir.file("ours.bam.bai")); })) << c.sam;
	}
}
