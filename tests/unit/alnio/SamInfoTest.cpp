// SAM line parsing: column rules, optional fields, error messages, and agreement with samtools.
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/SamDecoder.hpp>
#include <tarvic/alnio/SamInfo.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace tarvic::alnio;
using orvanetest::run;

namespace
{
	// Checks how single SAM lines become BAM records and how SamDecoder reads whole SAM texts.
	// Parsed ties a header, a record and a SamInfo together, so one object can parse several lines
	// in turn into the same record. errorOf runs a line through a fresh Parsed and returns the
	// message, or an empty text if the line was accepted. auxTypes and auxInt read the encoded aux
	// bytes to show which BAM type a SAM field became. Many checks compare message texts, so a new
	// wording in the parser has to be carried over here.
	std::string const hdr = "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:1000\n@SQ\tSN:chr2\tLN:2000\n";

	// The order of the members matters: they are built as declared, and info is given the header
	// and the address of the record, so both must stand before it. A further call of parse
	// replaces the record in A.
	struct Parsed
	{
		BamHeader header;
		BamAlignment A;
		SamInfo info;
		Parsed() : header(hdr), A(), info(header, &A) {}
		void parse(std::string const & line)
		{
			std::string const l = line + "\n";
			// The end pointer is the position of the added line feed, so the parser sees the line
			// without it.
			info.parseSamLine(l.data(), l.data() + l.size() - 1);
		}
	};

	std::string errorOf(std::string const & line)
	{
		Parsed P;
		try
		{
			P.parse(line);
		}
		catch (tarvic::exception::TarvicException const & e)
		{
			// Only the library's own exception becomes a message; another kind passes through and
			// fails the test.
			return e.what();
		}
		return "";
	}

	// Lists the aux fields in record order as tag, type and a semicolon. Arrays add the element
	// type and count, so XB:B:S,65535,0 shows as XB:BS2;.
	std::string auxTypes(BamAlignment const & A)
	{
		std::string r;
		uint8_t const * p = BamAlignmentDecoderBase::getAux(A.D());
		uint8_t const * e = A.D() + A.recordLength;
		while (p < e)
		{
			r += std::string(reinterpret_cast<char const *>(p), 2) + ":" + static_cast<char>(p[2]);
			// In an array the type byte B is followed by the element type at offset 3 and a 4-byte
			// count at offset 4.
			if (p[2] == 'B')
				r += static_cast<char>(p[3]) + std::to_string(BamAlignmentDecoderBase::getLEInteger(p + 4, 4));
			r += ";";
			// The length covers the whole field with tag and type, so p lands on the next tag, or
			// on e after the last field.
			p += BamAlignmentDecoderBase::getAuxLength(p);
		}
		return r;
	}
}

TEST(SamInfo, MandatoryColumns)
{
	Parsed P;
	// SAM positions count from 1 and BAM positions from 0, so 100 and 300 are stored as 99 and
	// 299. The = takes the read's own reference, index 1 for chr2. 3S5M2I uses 3 + 5 + 2 = 10
	// letters, as many as SEQ and QUAL hold.
	P.parse("r1\t99\tchr2\t100\t60\t3S5M2I\t=\t300\t-250\tACGTACGTAC\tIIIIIIIIII");
	EXPECT_EQ(P.A.getName(), std::string("r1"));
	EXPECT_EQ(P.A.getFlags(), 99u);
	EXPECT_EQ(P.A.getRefID(), 1);
	EXPECT_EQ(P.A.getPos(), 99);
	EXPECT_EQ(P.A.getMapQ(), 60u);
	EXPECT_EQ(P.A.getCigarString(), "3S5M2I");
	EXPECT_EQ(P.A.getNextRefID(), 1);
	EXPECT_EQ(P.A.getNextPos(), 299);
	EXPECT_EQ(P.A.getTlen(), -250);
	EXPECT_EQ(P.A.getRead(), "ACGTACGTAC");
	EXPECT_EQ(P.A.getQual(), "IIIIIIIIII");
	EXPECT_EQ(P.A.valid(P.header).validity, validity_ok);
}

TEST(SamInfo, EdgeCasesOfColumns)
{
	{
		Parsed P;
		// Position 0 means no position and becomes -1 by the same shift from 1-based to 0-based.
		// The = copies the missing reference, so the mate has -1 too.
		P.parse("*\t4\t*\t0\t0\t*\t=\t0\t0\tACGT\t*");
		EXPECT_EQ(P.A.getName(), std::string("*"));
		EXPECT_EQ(P.A.getRefID(), -1);
		EXPECT_EQ(P.A.getNextRefID(), -1);
		EXPECT_EQ(P.A.getPos(), -1);
		EXPECT_EQ(P.A.getNextPos(), -1);
		// Missing qualities still take one byte for each base, filled with 0xFF.
		uint8_t const * q = BamAlignmentDecoderBase::getQual(P.A.D());
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(q[i], 0xFF);
	}
	{
		// SEQ "*" skips the length checks; qualities without a sequence are refused
		Parsed P;
		P.parse("r\t0\tchr1\t5\t0\t10M\t*\t0\t0\t*\t*");
		EXPECT_EQ(P.A.getLseq(), 0);
		EXPECT_THROW(P.parse("r\t0\tchr1\t5\t0\t10M\t*\t0\t0\t*\tIIII"), tarvic::exception::TarvicException);
	}
	{
		// secondary and QC-fail together, or unmapped: no CIGAR length check
		Parsed P;
		// 768 is 256 + 512, the secondary and QC-fail bits. 10M against the two letters AC would
		// otherwise be refused, as 3M against ACGT is in MalformedLines.
		P.parse("r\t768\tchr1\t5\t0\t10M\t*\t0\t0\tAC\t*");
		P.parse("r\t4\tchr1\t5\t0\t10M\t*\t0\t0\tAC\t*");
		EXPECT_EQ(P.A.getLseq(), 2);
	}
	{
		// a trailing tab opens no field
		Parsed P;
		P.parse("r\t0\tchr1\t5\t0\t2M\t*\t0\t0\tAC\tII\tXA:Z:x\t");
		EXPECT_EQ(auxTypes(P.A), "XA:Z;");
	}
}

TEST(SamInfo, OptionalFieldTypes)
{
	struct Case { char const * field; char const * types; } const cases[] = {
		{ "XI:i:5", "XI:I;" },
		{ "XI:i:-5", "XI:i;" },
		{ "XI:i:4294967295", "XI:I;" },
		{ "XI:i:-2147483648", "XI:i;" },
		{ "XA:A:x", "XA:A;" },
		{ "XF:f:1.5", "XF:f;" },
		{ "XZ:Z:", "XZ:Z;" },
		{ "XZ:Z:a b~", "XZ:Z;" },
		{ "XH:H:ABC", "XH:H;" },
		{ "XB:B:c", "XB:Bc0;" },
		{ "XB:B:c,-128,127", "XB:Bc2;" },
		{ "XB:B:C,255", "XB:BC1;" },
		{ "XB:B:s,-32768", "XB:Bs1;" },
		{ "XB:B:S,65535,0", "XB:BS2;" },
		{ "XB:B:i,-1,2,3", "XB:Bi3;" },
		{ "XB:B:I,4294967295", "XB:BI1;" },
		{ "XB:B:f,1.5,-2", "XB:Bf2;" },
	};
	for (auto const & c : cases)
	{
		Parsed P;
		// The line is unmapped and has neither sequence nor CIGAR, so the outcome depends on the
		// optional field alone.
		P.parse(std::string("r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\t") + c.field);
		EXPECT_EQ(auxTypes(P.A), c.types) << c.field;
		EXPECT_EQ(P.A.valid().validity, validity_ok) << c.field;
	}
}

TEST(SamInfo, MalformedLines)
{
	// 4M fits the four letters and four qualities, and the last check of this test shows that the
	// line parses. The errors of the lines derived from it thus come from the changed part.
	std::string const ok = "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII";
	auto const line = [](std::vector<std::string> const & c) {
		std::string r;
		for (size_t i = 0; i < c.size(); ++i)
			r += (i ? "\t" : "") + c[i];
		return r;
	};
	// columns: qname flag rname pos mapq cigar rnext pnext tlen seq qual [aux]
	auto const mod = [&](unsigned int col, std::string const & v) {
		// Replaces one column of a good line. Columns count from 0, so 11 lies past the end and
		// appends an optional field instead.
		std::vector<std::string> c = { "r", "0", "chr1", "5", "0", "4M", "*", "0", "0", "ACGT", "IIII" };
		if (col >= c.size())
			c.push_back(v);
		else
			c[col] = v;
		return line(c);
	};
	// Numbers can fail in two stages: 4294967296 is refused while the flag is read as a number,
	// but 70000 is read and then refused because flags have 16 bits. In the same way tlen
	// -2147483649 does not fit 32 bits, while -2147483648 fits and is still not allowed. The text
	// with \x01 is joined from two pieces because a hex escape takes every hex digit after it, and
	// \x01b would be a single character.
	struct Case { std::string line; std::string message; } const cases[] = {
		{ "", "tarvic::alnio::SamInfo::parseSamLine: defect SAM line (less than 11 columns): " },
		{ "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT", "tarvic::alnio::SamInfo::parseSamLine: defect SAM line (less than 11 columns): r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT" },
		{ "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\t", "tarvic::alnio::SamInfo::parseSamLine: defect SAM line (less than 11 columns): r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\t" },
		{ mod(1, "-"), "tarvic::alnio::SamInfoBase: unable to parse - as number for flag\n" },
		{ mod(1, ""), "tarvic::alnio::SamInfoBase: unable to parse  as number for flag\n" },
		{ mod(3, "5x"), "tarvic::alnio::SamInfoBase: unable to parse 5x as number\n" },
		{ mod(1, "4294967296"), "tarvic::alnio::SamInfoBase: unable to parse 4294967296 as number for flag (out of range)\n" },
		{ mod(8, "-2147483649"), "tarvic::alnio::SamInfoBase: unable to parse -2147483649 as number for tlen (out of range)\n" },
		{ mod(1, "70000"), "tarvic::alnio::SamInfo::parseSamLine: invalid flag 70000\n" },
		{ mod(1, "-1"), "tarvic::alnio::SamInfo::parseSamLine: invalid flag -1\n" },
		{ mod(2, ""), "tarvic::alnio::SamInfo::parseSamLine: invalid empty rname field\n" },
		{ mod(2, "=chr1"), "tarvic::alnio::SamInfo::parseSamLine: invalid rname field =chr1\n" },
		{ mod(2, "chr 1"), "tarvic::alnio::SamInfo::parseSamLine: invalid rname field chr 1\n" },
		{ mod(3, "-1"), "tarvic::alnio::SamInfo::parseSamLine: invalid pos field -1\n" },
		{ mod(4, "256"), "tarvic::alnio::SamInfo::parseSamLine: invalid mapq field 256\n" },
		{ mod(6, ""), "tarvic::alnio::SamInfo::parseSamLine: invalid empty rnext field\n" },
		{ mod(6, "*x"), "tarvic::alnio::SamInfo::parseSamLine: invalid rnext field *x length 2\n" },
		{ mod(7, "-3"), "tarvic::alnio::SamInfo::parseSamLine: invalid pnext field -3\n" },
		{ mod(8, "-2147483648"), "tarvic::alnio::SamInfo::parseSamLine: invalid tlen field -2147483648\n" },
		{ mod(9, "AC-T"), "tarvic::alnio::SamInfo::parseSamLine: invalid sequence string AC-T\n" },
		{ mod(10, "II I"), "tarvic::alnio::SamInfo::parseSamLine: invalid base quality string II I\n" },
		{ mod(10, "III"), "tarvic::alnio::SamInfo::parseSamLine: sequence length 4 does not match length of quality string 3\n" },
		{ mod(5, "3M"), "tarvic::alnio::SamInfo::parseSamLine: invalid cigar string 3M for sequence ACGT (sum 3 over match,ins,softclip,equal,diff does not match length of query sequence 4 flags=)\n" },
		{ "r\t16\tchr1\t5\t0\t10M\t*\t0\t0\t\t*", "tarvic::alnio::SamInfo::parseSamLine: invalid cigar string 10M for sequence  (sum 10 over match,ins,softclip,equal,diff does not match length of query sequence 0 flags=TARVIC_ALNIO_FREVERSE)\n" },
		{ mod(5, "M"), "tarvic::alnio::SamInfo::parseCigar: invalid cigar string M (number expected)\n" },
		{ mod(5, "4"), "tarvic::alnio::SamInfo::parseCigar: invalid cigar string 4 (string ends on number)\n" },
		{ mod(5, "4Q"), "tarvic::alnio::SamInfo::parseCigar: invalid cigar operator Q\n" },
		{ mod(5, "268435456M"), "tarvic::alnio::SamInfo::parseCigar: invalid cigar string 268435456M (operation length exceeds 268435455)\n" },
		{ mod(2, "chr3"), "tarvic::alnio::SamInfo::parseSamLine: rname chr3 is not a reference sequence of the header in line " + mod(2, "chr3") + "\n" },
		{ mod(6, "chrX"), "tarvic::alnio::SamInfo::parseSamLine: rnext chrX is not a reference sequence of the header in line " + mod(6, "chrX") + "\n" },
		{ mod(11, "XA:Z"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field XA:Z\n" },
		{ mod(11, "1A:Z:x"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field 1A:Z:x\n" },
		{ mod(11, "XA-Z:x"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field XA-Z:x\n" },
		{ ok + "\tXA:Z:a\t\tXB:Z:b", "tarvic::alnio::SamInfo::parseSamLine: malformed optional field \n" },
		{ mod(11, "XA:A:xy"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (length of character field is not 1) XA:A:xy" },
		{ mod(11, "XA:A: "), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (character field holds no printable character) XA:A: " },
		{ mod(11, "XI:i:"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (length of number is zero)XI:i:" },
		{ mod(11, "XI:i:4294967296"), "DecimalNumberParser: cannot parse 4294967296" },
		{ mod(11, "XI:i:-2147483649"), "DecimalNumberParser: cannot parse -2147483649" },
		{ mod(11, "XI:i:1x"), "DecimalNumberParser: cannot parse 1x" },
		{ mod(11, "XF:f:abc"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (unparsable float number) XF:f:abc" },
		{ mod(11, "XF:f:1.5x"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (additional data after float number) XF:f:1.5x" },
		{ mod(11, std::string("XZ:Z:a\x01") + "b"), std::string("tarvic::alnio::SamInfo::parseSamLine: malformed optional field (string field with invalid character) XZ:Z:a\x01") + "b" },
		{ mod(11, "XH:H:0a"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (hex field with invalid character) XH:H:0a" },
		{ mod(11, "XB:B:"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (array data type missing) XB:B:" },
		{ mod(11, "XB:B:q,1"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (unknown array data type) XB:B:q,1" },
		{ mod(11, "XB:B:c1,2"), "tarvic::alnio::SamInfo::parseNumberArray: malformed optional field (unexpected non , character) XB:B:c1,2" },
		{ mod(11, "XB:B:c,128"), "DecimalNumberParser: cannot parse 128" },
		{ mod(11, "XB:B:C,-1"), "DecimalNumberParser: cannot parse -1" },
		{ mod(11, "XB:B:i,1,,2"), "DecimalNumberParser: cannot parse " },
		{ mod(11, "XB:B:f,1.0,x"), "tarvic::alnio::SamInfo::parseNumberArray: malformed optional field (unparsable floating point number) XB:B:f,1.0,x" },
		{ mod(11, "XB:B:f,1.0y"), "tarvic::alnio::SamInfo::parseNumberArray: malformed optional field (additional data after float number) XB:B:f,1.0y" },
		{ mod(11, "XQ:Q:1"), "tarvic::alnio::SamInfo::parseSamLine: malformed optional field (unknown type) XQ:Q:1" },
	};
	for (auto const & c : cases)
	{
		std::string const msg = errorOf(c.line);
		// Only the beginning has to match, so a message may go on after the expected text.
		EXPECT_EQ(msg.substr(0, c.message.size()), c.message) << c.line;
		EXPECT_FALSE(msg.empty()) << c.line;
	}
	EXPECT_EQ(errorOf(ok), "");
}

TEST(SamInfo, FailedLineKeepsPreviousRecord)
{
	Parsed P;
	P.parse("good\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXA:Z:x");
	// Kept as a separate string, so the later comparison does not depend on the record's own
	// memory.
	std::string const before = P.A.getName();
	uint64_t const len = P.A.recordLength;
	// 999 is outside the range -128 to 127 of type c. The defect sits in the last field, behind
	// eleven good columns, so a parser that wrote into the record as it went along would already
	// have replaced the name good.
	EXPECT_THROW(P.parse("bad\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXB:B:c,999"), tarvic::exception::TarvicException);
	EXPECT_EQ(P.A.getName(), before);
	EXPECT_EQ(P.A.recordLength, len);
	// The same object must still work after a failure, with nothing left over from the refused
	// line.
	P.parse("next\t0\tchr1\t5\t0\t2M\t*\t0\t0\tAC\tII");
	EXPECT_EQ(P.A.getName(), std::string("next"));
}

TEST(SamDecoder, HeaderBodyAndRank)
{
	// The last line has no line feed and must be read all the same.
	std::istringstream in(hdr + "a\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\nb\t4\t*\t0\t0\t*\t*\t0\t0\tAC\tII");
	SamDecoder dec(in, true);
	EXPECT_EQ(dec.getHeader().getNumRef(), 2u);
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(dec.getAlignment().getName(), std::string("a"));
	// Ranks number the records in reading order, starting at 0.
	EXPECT_EQ(dec.getAlignment().getRank(), 0);
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(dec.getAlignment().getName(), std::string("b"));
	EXPECT_EQ(dec.getAlignment().getRank(), 1);
	EXPECT_FALSE(dec.readAlignment());

	// An input without a single byte is an empty file and no error: the header has no references
	// and there is no record.
	std::istringstream empty("");
	SamDecoder e(empty);
	EXPECT_EQ(e.getHeader().getNumRef(), 0u);
	EXPECT_FALSE(e.readAlignment());

	// an empty body line is a defect line
	std::istringstream blank(hdr + "\n");
	SamDecoder b(blank);
	EXPECT_THROW(b.readAlignment(), tarvic::exception::TarvicException);
}

namespace
{
	// Gives the stored type and value of one aux field, such as I:7, or "absent" if the record
	// lacks the tag. The pointer found is that of the tag, so the type is at offset 2 and the
	// value at offset 3.
	std::string auxInt(BamAlignment const & A, char const * tag)
	{
		uint8_t const * p = BamAlignmentDecoderBase::getAux(A.D(), A.recordLength, tag);
		if (!p)
			return "absent";
		return std::string(1, static_cast<char>(p[2])) + ":" + orvanetest::auxValue(p + 3, static_cast<char>(p[2]));
	}
}

// SAM input that samtools accepts must read, and what it refuses must not pass: signs on
// numbers, sequence letters without a BAM code, CRLF line ends, QUAL without SEQ, long texts in
// messages.
TEST(SamInfo, PlusSignOnNumbers)
{
	Parsed P;
	// A leading plus changes nothing: +99 is flag 99, and +5 becomes the zero-based position 4. +0
	// and +7 are not negative and are stored as type I. Array elements may carry the sign too.
	P.parse("r\t+99\tchr1\t+5\t+60\t4M\t=\t+100\t+200\tACGT\tIIII\tXA:i:+0\tXB:i:+7\tXC:B:I,+1,2\tXD:B:c,+3");
	EXPECT_EQ(P.A.getFlags(), 99u);
	EXPECT_EQ(P.A.getPos(), 4);
	EXPECT_EQ(P.A.getMapQ(), 60u);
	EXPECT_EQ(P.A.getNextPos(), 99);
	EXPECT_EQ(P.A.getTlen(), 200);
	EXPECT_EQ(auxInt(P.A, "XA"), "I:0");
	EXPECT_EQ(auxInt(P.A, "XB"), "I:7");
	EXPECT_EQ(P.A.valid(P.header).validity, validity_ok);
	// a sign alone, or two signs, stay errors
	EXPECT_NE(errorOf("r\t0\tchr1\t5\t0\t4M\t*\t0\t+\tACGT\tIIII"), "");
	// The two signs stand in the tlen column, where a single minus would be fine.
	EXPECT_NE(errorOf("r\t0\tchr1\t5\t0\t4M\t*\t0\t+-1\tACGT\tIIII"), "");
	EXPECT_NE(errorOf("r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXA:i:+"), "");
	EXPECT_NE(errorOf("r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXA:i:++1"), "");
}

TEST(SamInfo, LettersWithoutCodeBecomeNWithOneWarning)
{
	Parsed P;
	// Capturing spans both lines, because the warning may come once for the SamInfo object and not
	// once for each line.
	testing::internal::CaptureStderr();
	// U, E and the dot are allowed in SAM text but are not among the 16 codes of BAM, so they
	// become N. The lower case t has a code and comes back as T.
	P.parse("r1\t0\tchr1\t5\t0\t6M\t*\t0\t0\tACUE.t\tIIIIII");
	EXPECT_EQ(P.A.getRead(), "ACNNNT");
	P.parse("r2\t0\tchr1\t5\t0\t3M\t*\t0\t0\tuGj\tIII");
	EXPECT_EQ(P.A.getRead(), "NGN");
	// Ends the capture, so output of the checks after it reaches the console again.
	std::string const err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("stored as N"), std::string::npos) << err;
	// If the first line feed is also the last character, the output is exactly one line.
	EXPECT_EQ(err.find('\n'), err.size() - 1) << "one warning line expected: " << err;
	// letters outside the SAM sequence class stay errors
	EXPECT_NE(errorOf("r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tAC-T\tIIII"), "");
}

TEST(SamInfo, CrlfLineEnds)
{
	// Each record ends on a different kind of column. A carriage return left in place would make
	// the qualities of r1 five characters long, put a control character into the text of r2, and
	// keep the * of r3 from meaning missing qualities.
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
	// getAux points at the tag, so 3 bytes further, behind tag and type, the zero-terminated text
	// begins.
	EXPECT_EQ(std::string(reinterpret_cast<char const *>(BamAlignmentDecoderBase::getAux(dec.getAlignment().D(),
		dec.getAlignment().recordLength, "XZ") + 3)), "text");
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(BamAlignmentDecoderBase::getQual(dec.getAlignment().D())[0], 0xFF);
	EXPECT_FALSE(dec.readAlignment());
}

TEST(SamInfo, QualWithoutSeqIsRefused)
{
	std::string const msg = errorOf("r\t0\tchr1\t5\t0\t10M\t*\t0\t0\t*\tIIII");
	// Here the whole message is compared, not only its beginning.
	EXPECT_EQ(msg, "tarvic::alnio::SamInfo::parseSamLine: quality string IIII given for absent sequence (QUAL must be * when SEQ is *)\n");
	// With * for the qualities the same line passes, although 10M has no sequence to match, so the
	// refusal above is due to QUAL alone.
	EXPECT_EQ(errorOf("r\t0\tchr1\t5\t0\t10M\t*\t0\t0\t*\t*"), "");
}

TEST(SamInfo, LongTextsAreQuotedShort)
{
	// 2^20 = 1048576 letters, far more than a message should repeat.
	std::string const name(1 << 20, 'n');
	// The long text stands in turn in the read name, an optional field, the reference name, the
	// sequence and a line without any tab, since each of these is refused at a different check and
	// quoted by a different message.
	struct Case { std::string line; } const cases[] = {
		{ name + "\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII" },
		{ "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tACGT\tIIII\tXZ:Z:\x01" + name },
		{ "r\t0\t" + name + "\t5\t0\t4M\t*\t0\t0\tACGT\tIIII" },
		{ "r\t0\tchr1\t5\t0\t4M\t*\t0\t0\tAC-T" + name + "\tIIII" },
		{ name },
	};
	for (auto const & c : cases)
	{
		// The trace is cut as well, or a failure would print the whole line.
		SCOPED_TRACE(c.line.substr(0, 40));
		std::string const msg = errorOf(c.line);
		EXPECT_NE(msg, "");
		EXPECT_LT(msg.size(), 1000u);
		// A shortened quotation has to say that it was cut, and "characters)" is the part of that
		// note looked for here.
		EXPECT_NE(msg.find("characters)"), std::string::npos) << msg;
	}
}
