// BAM input from other tools: files samtools writes must read (FLAG bit 0x8000 with an ordinary
// bin), and a file without its BGZF end-of-file block is refused with a message that says so.
#include "ExceptionMessage.hpp"
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamDecoderWrapper.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/SamInfo.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflate.hpp>

#include <gtest/gtest.h>

#include <iostream>

using namespace tarvic::alnio;
using namespace orvanetest;

namespace
{
	// every record of a file as SAM lines, read through the factory with the given threads
	std::vector<std::string> readAll(std::string const & file, uint64_t const threads, std::string const & format = "bam")
	{
		auto W = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(file, format, threads), std::cin);
		BamAlignmentDecoder & dec = W->getDecoder();
		std::vector<std::string> V;
		while (dec.readAlignment())
			V.push_back(dec.getAlignment().formatAlignment(dec.getHeader()));
		return V;
	}

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, ""); }

	std::string const hdr = "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:100000\n";

	// the bin and flag fields of every record of a BAM file, from its decompressed bytes
	std::vector<std::pair<uint32_t, uint32_t>> binsAndFlags(std::string const & bam)
	{
		std::string const raw = run("bgzip -dc " + bam);
		auto const get = [&raw](uint64_t o) { return static_cast<uint32_t>(tarvic::alnio::DecoderBase::getLEInteger(reinterpret_cast<uint8_t const *>(raw.data()) + o, 4)); };
		uint64_t off = 8 + get(4);
		uint64_t const nref = get(off);
		off += 4;
		for (uint64_t i = 0; i < nref; ++i)
			off += 4 + get(off) + 4;
		std::vector<std::pair<uint32_t, uint32_t>> V;
		while (off + 4 <= raw.size())
		{
			V.emplace_back(get(off + 4 + 8) >> 16, get(off + 4 + 12) >> 16);
			off += 4 + get(off);
		}
		return V;
	}
}

TEST(BamInputInterop, MissingEndOfFileBlockIsNamed)
{
	TempDir dir;
	std::string const sam = dir.file("in.sam"), bam = dir.file("in.bam"), cut = dir.file("cut.bam");
	std::string text = hdr;
	for (int i = 0; i < 200; ++i)
		text += "r" + std::to_string(i) + "\t0\tchr1\t" + std::to_string(100 + i) + "\t60\t4M\t*\t0\t0\tACGT\tIIII\n";
	writeFile(sam, text);
	run("samtools view -b -o " + bam + " " + sam);
	std::string const whole = readFile(bam);
	// every block complete, the 28-byte end-of-file block gone
	writeFile(cut, whole.substr(0, whole.size() - 28));
	ASSERT_EQ(readAll(bam, 1).size(), 200u);
	for (uint64_t const threads : { 1, 3 })
	{
		SCOPED_TRACE(threads);
		EXPECT_EQ(errorOf([&] { readAll(cut, threads); }), "BGZF end-of-file block missing: file is truncated\n");
	}
}

// FLAG bit 0x8000 as other tools write it: an ordinary flag bit over an ordinary bin. samtools'
// files read with every flag as samtools prints it, our copy keeps the bit, and a SAM line with it
// is taken as samtools takes it.
TEST(BamInputInterop, FlagBit8000FromOtherTools)
{
	TempDir dir;
	std::string const sam = dir.file("in.sam"), bam = dir.file("in.bam"), ours = dir.file("ours.bam"), oursam = dir.file("ours.sam");
	std::string const text = hdr
		// bins 4681 + (99 >> 14), 4681 + (70000 >> 14), an unmapped record (bin 4680), a pair
		+ "a\t32768\tchr1\t100\t60\t4M\t*\t0\t0\tACGT\tIIII\n"
		+ "b\t32784\tchr1\t70000\t60\t2S4M\t*\t0\t0\tACGTAC\tIIIIII\tNM:i:0\n"
		+ "c\t32772\t*\t0\t0\t*\t*\t0\t0\tACGT\tIIII\n"
		+ "d\t32867\tchr1\t200\t60\t4M\t=\t300\t104\tACGT\tIIII\n"
		+ "d\t32915\tchr1\t300\t60\t4M\t=\t200\t-104\tACGT\tIIII\n";
	writeFile(sam, text);
	run("samtools view -b -o " + bam + " " + sam);
	std::vector<std::string> const theirs = lines(run("samtools view " + bam));
	ASSERT_EQ(theirs.size(), 5u);
	EXPECT_EQ(theirs[0].substr(0, 8), "a\t32768\t");
	for (uint64_t const threads : { 1, 3 })
	{
		SCOPED_TRACE(threads);
		EXPECT_EQ(readAll(bam, threads), theirs);
	}

	// our BAM and SAM copies hold the bit and what samtools reads from them is the input
	{
		auto R = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(bam, "bam", 1), std::cin);
		BamAlignmentDecoder & dec = R->getDecoder();
		for (std::string const & out : { ours, oursam })
		{
			tarvic::util::ArgInfo args;
			args.insertKey("O", out);
			args.insertKey("outputformat", out == ours ? "bam" : "sam");
			auto W = BamBlockWriterBaseFactory::construct(dec.getHeader(), args);
			auto R2 = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(bam, "bam", 1), std::cin);
			while (R2->getDecoder().readAlignment())
				W->writeAlignment(R2->getDecoder().getAlignment());
			W->flush();
		}
	}
	EXPECT_EQ(status("samtools quickcheck " + ours), 0);
	EXPECT_EQ(lines(run("samtools view " + ours)), theirs);
	EXPECT_EQ(lines(run("samtools view " + oursam)), theirs);
	// the records keep their flags and get the bins samtools wrote
	EXPECT_EQ(binsAndFlags(ours), binsAndFlags(bam));
	EXPECT_EQ(binsAndFlags(bam)[0], std::make_pair(4681u, 32768u));
	EXPECT_EQ(readAll(ours, 1), theirs);
	// our SAM reader takes the lines samtools took
	EXPECT_EQ(readAll(sam, 1, "sam"), theirs);
}

// The long-CIGAR form of this library (FLAG 0x8000, the bin field holding the high half of the
// CIGAR count) stored in a BAM file as it is still reads with its real CIGAR: the record passes
// the check only when read that way.
TEST(BamInputInterop, LongCigarFormStillReads)
{
	BamHeader const H(hdr);
	std::string cigar;
	for (int i = 0; i < 35000; ++i)
		cigar += "1M1I";
	std::string const line = "big\t0\tchr1\t1000\t30\t" + cigar + "\t*\t0\t0\t" + std::string(70000, 'A') + "\t*\n";
	BamAlignment A;
	SamInfo info(H, &A);
	info.parseSamLine(line.data(), line.data() + line.size() - 1);
	ASSERT_EQ(A.getFlags(), 0x8000u);
	ASSERT_EQ(A.getBin(), 1u);

	std::ostringstream out;
	{
		tarvic::lz::BgzfDeflate<std::ostream> bgzf(out);
		std::ostringstream block;
		H.serialise(block);
		A.serialise(block);
		bgzf.write(block.str().data(), block.str().size());
		bgzf.addEOFBlock();
	}
	std::istringstream in(out.str());
	BamDecoderWrapper W(in);
	BamAlignmentDecoder & dec = W.getDecoder();
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(dec.getAlignment().getNCigar(), 70000u);
	EXPECT_EQ(dec.getAlignment().getCigarString(), cigar);
	EXPECT_EQ(dec.getAlignment().formatAlignment(H), line.substr(0, line.size() - 1));
}
