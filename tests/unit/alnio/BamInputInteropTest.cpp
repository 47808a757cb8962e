// BAM input from other tools: files samtools writes must read (FLAG bit 0x8000 with an ordinary
// bin), and a file without its BGZF end-of-file block is refused with a message that says so.
#include "ExceptionMessage.hpp"
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/SamInfo.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <iostream>

using namespace tarvic::alnio;
using namespace orvanetest;

namespace
{
	// every record of a file as SAM lines, read through the factory with the given threads
	std::vector<std::string> readAll(std::string const & file, uint64_t const threads)
	{
		auto W = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(file, "bam", threads), std::cin);
		BamAlignmentDecoder & dec = W->getDecoder();
		std::vector<std::string> V;
		while (dec.readAlignment())
			V.push_back(dec.getAlignment().formatAlignment(dec.getHeader()));
		return V;
	}

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, ""); }

	std::string const hdr = "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:100000\n";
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
