// CIGAR text parsing, the text form of the record encoder and building records in a writer.
#include "ExceptionMessage.hpp"
#include "alnio/BamFileSupport.hpp"
#include "alnio/RecordBuilder.hpp"

#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/CigarStringParser.hpp>
#include <gtest/gtest.h>

using namespace tarvic::alnio;
using namespace orvanetest;

// Checks three ways from text to BAM data: CIGAR text into (code, length) pairs, the encoder form
// that takes SAM-like strings, and a BamWriter that puts a record together call by call. The text
// form is compared byte for byte with buildRecord, which uses the form taking parsed operations.
// The writer's file is read back by samtools, so the last test needs that program.
TEST(CigarStringParser, ParsesTextIntoOperations)
{
	typedef std::vector<CigarStringParser::cigar_operation> ops;
	struct Case { std::string text; ops expected; std::string error; };
	// A BAM CIGAR word keeps the code in its low 4 bits and the length in the other 28, so
	// 268435455 = 2^28 - 1 is the longest length and one more is an error. Both * and an empty
	// text mean no operations, and lower case letters are not operations.
	Case const cases[] = {
		{ "*", {}, "" },
		{ "", {}, "" },
		{ "10M", { {0, 10} }, "" },
		{ "3S5M2I1D4N2H1P3=1X", { {4, 3}, {0, 5}, {1, 2}, {2, 1}, {3, 4}, {5, 2}, {6, 1}, {7, 3}, {8, 1} }, "" },
		{ "0M", { {0, 0} }, "" },
		{ "268435455M", { {0, 268435455} }, "" },
		{ "268435456M", {}, "[E] CigarStringParser::parseCigarString: invalid CIGAR string 268435456M (operation length exceeds 268435455)\n" },
		{ "M", {}, "[E] CigarStringParser::parseCigarString: invalid CIGAR string M (number expected)\n" },
		{ "5M3", {}, "[E] CigarStringParser::parseCigarString: invalid CIGAR string 5M3 (text ends on a number)\n" },
		{ "5Q", {}, "[E] CigarStringParser::parseCigarString: invalid CIGAR string 5Q (unknown operation)\n" },
		{ "5m", {}, "[E] CigarStringParser::parseCigarString: invalid CIGAR string 5m (unknown operation)\n" },
		{ "**", {}, "[E] CigarStringParser::parseCigarString: invalid CIGAR string ** (number expected)\n" },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.text);
		ops got;
		std::string const error = thrownMessage([&] { got = CigarStringParser::parseCigarString(c.text); }, "");
		EXPECT_EQ(error, c.error);
		// After an error got is still empty, so operations are compared only for texts that must
		// parse.
		if (c.error.empty())
		{
			EXPECT_EQ(got, c.expected);
		}
	}
}

TEST(BamAlignmentEncoder, TextFormEqualsOperationForm)
{
	BamSeqEncodeTable const table;
	// The qualities stand beside the spec because the two forms mark missing ones differently: an
	// empty string in RecordSpec, * in the text form.
	struct Case { RecordSpec spec; std::string qual; };
	std::vector<Case> cases;
	cases.push_back({ RecordSpec(), "IIIII" });
	RecordSpec clipped;
	// The query length 2 + 3 + 1 + 4 = 10 matches the ten letters of seq; 2D uses none of them.
	clipped.cigar = "2S3M1I2D4M";
	clipped.seq = "ACGTACGTAC";
	clipped.qual = "0123456789";
	clipped.flags = 0x63;
	clipped.nextrefid = 0;
	clipped.nextpos = 300;
	clipped.tlen = 210;
	cases.push_back({ clipped, clipped.qual });
	RecordSpec noqual;
	noqual.qual = "";
	cases.push_back({ noqual, "*" });
	RecordSpec unmapped;
	unmapped.cigar = "";
	unmapped.refid = -1;
	unmapped.pos = -1;
	unmapped.flags = 4;
	unmapped.seq = "";
	unmapped.qual = "";
	cases.push_back({ unmapped, "*" });
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.spec.cigar + " " + c.qual);
		tarvic::fastx::EntityBuffer<uint8_t> buffer;
		// Old bytes in the buffer must not survive: if the encoder appended after them, the
		// comparison with buildRecord would fail.
		buffer.put(reinterpret_cast<uint8_t const *>("junk"), 4);
		RecordSpec const & s = c.spec;
		BamAlignmentEncoderBase::encodeAlignment(buffer, table, s.name, s.refid, s.pos, s.mapq, s.flags,
			s.cigar.empty() ? std::string("*") : s.cigar, s.nextrefid, s.nextpos, static_cast<uint32_t>(s.tlen),
			s.seq.empty() ? std::string("*") : s.seq, c.qual);
		EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), bytes(buildRecord(s)));

		// the block form: 32-bit little-endian length, then the bytes
		std::ostringstream out;
		// The buffer holds the bare record; the length word exists only in the stream, which makes
		// the block 4 bytes longer.
		BamAlignmentEncoderBase::writeToStream(buffer, out);
		std::string const block = out.str();
		ASSERT_EQ(block.size(), buffer.length + 4);
		EXPECT_EQ(DecoderBase::getLEInteger(reinterpret_cast<uint8_t const *>(block.data()), 4), buffer.length);
		EXPECT_EQ(block.substr(4), std::string(buffer.begin(), buffer.end()));
	}

	// errors of the text form: before anything is encoded for the CIGAR and the qualities
	struct ErrorCase { std::string cigar; std::string seq; std::string qual; std::string name; std::string error; };
	// A sequence of * counts as length 0, so even a single quality character is a mismatch.
	ErrorCase const errors[] = {
		{ "4Z", "ACGT", "IIII", "r", "[E] CigarStringParser::parseCigarString: invalid CIGAR string 4Z (unknown operation)\n" },
		{ "4M", "ACGT", "III", "r", "BamAlignmentEncoderBase::encodeAlignment: quality string of length 3 does not match sequence of length 4\n" },
		{ "4M", "*", "I", "r", "BamAlignmentEncoderBase::encodeAlignment: quality string of length 1 does not match sequence of length 0\n" },
		{ "4M", "ACGT", "IIII", "a b", "BamAlignmentEncoderBase::encodeAlignment(): name a b is invalid (cannot be stored in a BAM file)\n" },
		{ "4M", "AC!T", "IIII", "r", "BamAlignmentEncoderBase::encodeSeq: ! is not a valid BAM symbol\n" },
	};
	for (auto const & e : errors)
	{
		SCOPED_TRACE(e.error);
		tarvic::fastx::EntityBuffer<uint8_t> buffer;
		EXPECT_EQ(thrownMessage([&] { BamAlignmentEncoderBase::encodeAlignment(buffer, table, e.name, 0, 5, 20, 0, e.cigar, -1, -1, 0, e.seq, e.qual); }, ""), e.error);
	}
}

TEST(BamWriterTemplate, BuildsRecordsInTheWriter)
{
	TempDir dir;
	std::string const bam = dir.file("built.bam");
	BamHeader const H(std::string("@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:1000\n"));
	{
		// The writer lives in its own scope, so it is flushed and destroyed before samtools opens
		// the file.
		BamWriter writer(bam, H);
		// The position is zero-based, so 9 comes back as 10 below. Aux fields go to the record
		// begun here until commit ends it.
		writer.encodeAlignment("q1", 0, 9, 60, 0, "2S6M", -1, -1, 0, "ACGTACGT", "ABCDEFGH");
		writer.putAuxNumber("NM", 'i', 1);
		writer.putAuxNumber("XF", 'f', 2.5);
		writer.putAuxString("RG", "g1");
		writer.commit();
		// encodeAlignment starts a new record: the aux fields above are not carried over
		writer.encodeAlignment("q2", -1, -1, 0, 4, "*", -1, -1, 0, "NNA", "*");
		// 200 fits the unsigned byte type C; samtools prints integers of any width as i.
		writer.putAuxNumber("XC", 'C', 200);
		writer.commit();
		writer.flush();
	}
	EXPECT_EQ(status("samtools quickcheck " + bam), 0);
	EXPECT_EQ(run("samtools view " + bam),
		"q1\t0\tchr1\t10\t60\t2S6M\t*\t0\t0\tACGTACGT\tABCDEFGH\tNM:i:1\tXF:f:2.5\tRG:Z:g1\n"
		"q2\t4\t*\t0\t0\t*\t*\t0\t0\tNNA\t*\tXC:i:200\n");
}

