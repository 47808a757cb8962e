// SAM input that other readers (samtools) accept must read, and what they refuse must not pass:
// signs on numbers, sequence letters without a BAM code, CRLF line ends, QUAL without SEQ, long
// names in messages. Each case is a small SAM text made here.
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/SamDecoder.hpp>
#include <tarvic/alnio/SamInfo.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace tarvic::alnio;

namespace
{
	// Checks which SAM lines parse, how their fields end up in the BAM record, and which lines
	// raise an error. Four of the tests push single lines through Parsed, which writes each into
	// the same record A, and then read A or the exception text. The CRLF test instead runs
	// SamDecoder over a whole stream, so header lines are covered too.
	std::string const hdr = "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:1000\n";

	// info is built from header and the address of A, so both must be declared before it and stay
	// in place while it is used.
	struct Parsed
	{
		BamHeader header;
		BamAlignment A;
		SamInfo info;
		Parsed() : header(hdr), A(), info(header, &A) {}
		void parse(std::string const & line)
		{
			std::string const l = line + "\n";
			// The end pointer is the newline itself: the parsed range leaves it out, but it stays
			// readable just behind.
			info.parseSamLine(l.data(), l.data() + l.size() - 1);
		}
	};

	// An empty result means the line parsed; exceptions of other types pass through and fail the
	// test.
	std::string errorOf(Parsed & P, std::string const & line)
	{
		try
		{
			P.parse(line);
		}
		catch (tarvic::exception::TarvicException const & e)
		{
			return e.what();
		}
		return "";
	}

	std::string auxInt(BamAlignment const & A, char const * tag)
	{
		// An aux entry is two tag bytes, a type byte at p[2], then the value at p + 3, so a stored
		// unsigned 7 reads as "I:7".
		uint8_t const * p = BamAlignmentDecoderBase::getAux(A.D(), A.recordLength, tag);
		if (!p)
			return "absent";
		return std::string(1, static_cast<char>(p[2])) + ":" + orvanetest::auxValue(p + 3, static_cast<char>(p[2]));
	}
}

TEST(SamInputInterop, PlusSignOnNumbers)
{
	Parsed P;
	P.parse("r\t+99\tchr1\t+5\t+60\t4M\t=\t+100\t+200\tACGT\tIIII\tXA:i:+0\tXB:i:+7\tXC:B:I,+1,2\tXD:B:c,+3");
	EXPECT_EQ(P.A.getFlags(), 99u);
	// SAM positions count from 1 and the record's from 0: +5 gives 4, and +100 below gives 99.
	EXPECT_EQ(P.A.getPos(), 4);
	EXPECT_EQ(P.A.getMapQ(), 60u);
	EXPECT_EQ(P.A.getNextPos(), 99);
	EXPECT_EQ(P.A.getTlen(), 200);
	EXPECT_EQ(auxInt(P.A, "XA"), "I:0");
	EXPECT_EQ(auxInt(P.A, "XB"), "I:7");
	EXPECT_EQ(P.A.valid(P.header).validity, validity_ok);
	// a sign alone, or two signs, stay errors
	EXPECT_NE(errorOf(P, "r\t0\tchr1\t5\t0\t4M\t*\t0\t+\tACGT\tIIII"), "");
	EXPECT_NE(errorOf(P, "r\t0\tchr1\t5\t0\t4M\t*\t0\t+-1\tACGT\tIIII"), "");
	EXPECT_NE(errorOf(P, "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXA:i:+"), "");
	EXPECT_NE(errorOf(P, "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXA:i:++1"), "");
}

TEST(SamInputInterop, LettersWithoutCodeBecomeNWithOneWarning)
{
	Parsed P;
	testing::internal::CaptureStderr();
	// U, E and the dot become N, while lower case t is only raised to T.
	P.parse("r1\t0\tchr1\t5\t0\t6M\t*\t0\t0\tACUE.t\tIIIIII");
	EXPECT_EQ(P.A.getRead(), "ACNNNT");
	P.parse("r2\t0\tchr1\t5\t0\t3M\t*\t0\t0\tuGj\tIII");
	EXPECT_EQ(P.A.getRead(), "NGN");
	std::string const err = testing::internal::GetCapturedStderr();
	// Must stay beside the next check: on empty output find gives npos and size() - 1 wraps to the
	// same value, so that one alone would pass.
	EXPECT_NE(err.find("stored as N"), std::string::npos) << err;
	EXPECT_EQ(err.find('\n'), err.size() - 1) << "one warning line expected: " << err;
	// letters outside the SAM sequence class stay errors
	EXPECT_NE(errorOf(P, "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tAC-T\tIIII"), "");
}

TEST(SamInputInterop, CrlfLineEnds)
{
	// The records end in QUAL, an aux text and a lone *, so the carriage return touches a
	// different last field each time.
	std::string const text = "@HD\tVN:1.6\tSO:unsorted\r\n@SQ\tSN:chr1\tLN:1000\r\n"
		"r1\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\r\n"
		"r2\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXZ:Z:text\r\n"
		"r3\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\t*\r\n";
	std::istringstream in(text);
	SamDecoder dec(in);
	ASSERT_EQ(dec.getHeader().getNumRef(), 1u);
	EXPECT_EQ(std::string(dec.getHeader().getRefIDName(0)), "chr1");
	EXPECT_EQ(dec.getHeader().getRefIDLength(0), 1000u);
	EXPECT_EQ(dec.getHeader().text.find('\r'), std::string::npos);
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(dec.getAlignment().getQual(), "IIII");
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(std::string(reinterpret_cast<char const *>(BamAlignmentDecoderBase::getAux(dec.getAlignment().D(),
		dec.getAlignment().recordLength, "XZ") + 3)), "text");
	ASSERT_TRUE(dec.readAlignment());
	// 0xFF in the first quality byte is BAM's mark for absent qualities.
	EXPECT_EQ(BamAlignmentDecoderBase::getQual(dec.getAlignment().D())[0], 0xFF);
	EXPECT_FALSE(dec.readAlignment());
}

TEST(SamInputInterop, QualWithoutSeqIsRefused)
{
	Parsed P;
	std::string const msg = errorOf(P, "r\t0\tchr1\t5\t0\t10M\t*\t0\t0\t*\tIIII");
	EXPECT_EQ(msg, "tarvic::alnio::SamInfo::parseSamLine: quality string IIII given for absent sequence (QUAL must be * when SEQ is *)\n");
	EXPECT_EQ(errorOf(P, "r\t0\tchr1\t5\t0\t10M\t*\t0\t0\t*\t*"), "");
}

TEST(SamInputInterop, LongTextsAreQuotedShort)
{
	Parsed P;
	std::string const name(1 << 20, 'n');
	// The megabyte text sits in turn in the read name, an aux value after a control character, the
	// reference name, the sequence, and a line without tabs.
	struct Case { std::string line; } const cases[] = {
		{ name + "\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII" },
		{ "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXZ:Z:\x01" + name },
		{ "r\t0\t" + name + "\t5\t0\t4M\t*\t0\t0\tACGT\tIIII" },
		{ "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tAC-T" + name + "\tIIII" },
		{ name },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.line.substr(0, 40));
		std::string const msg = errorOf(P, c.line);
		EXPECT_NE(msg, "");
		EXPECT_LT(msg.size(), 1000u);
		EXPECT_NE(msg.find("characters)"), std::string::npos) << msg;
	}
}
