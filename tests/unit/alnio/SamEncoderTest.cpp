// SAM text output: the line formatter's rules, the SAM writer, and agreement with samtools in
// both directions (BAM written by samtools printed by us; SAM parsed by us written as BAM).
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamFormatAuxiliary.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/SamDecoder.hpp>
#include <tarvic/alnio/SamEncoder.hpp>
#include <tarvic/alnio/SamInfo.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

using namespace tarvic::alnio;
using namespace orvanetest;

namespace
{
	// Checks SAM text output and the way between SAM and BAM in both directions. The shared header
	// and body go through samtools and through this library, and the results are compared as
	// lines, with a tolerance for floats, or as raw record bytes. The smaller tests parse one line
	// with SamInfo, format it again and compare the text, or append aux fields by hand where SAM
	// text does not lead to the wanted integer type. Records name their references by index, so a
	// record is printed with the same header it was parsed with.
	std::string const hdr =
		"@HD\tVN:1.6\tSO:unsorted\n"
		"@SQ\tSN:chr1\tLN:100000\n"
		"@SQ\tSN:chr2\tLN:200000\n"
		"@SQ\tSN:c3\tLN:5000\n"
		"@SQ\tSN:c4\tLN:5000\n"
		"@RG\tID:g1\tSM:s1\tLB:l1\n";

	// a varied body: pairs, unmapped reads, every CIGAR operation, "=" and other-reference mates,
	// negative TLEN, missing qualities and sequences, and every optional field type
	std::string const body =
		"p1\t99\tchr1\t100\t60\t5S10M2I3D4N2=1X3P2H\t=\t300\t250\tACGTACGTACGTACGTACGT\tIIIIIIIIIIIIIIIIIIII\tRG:Z:g1\tNM:i:3\tXA:A:q\n"
		"p1\t147\tchr1\t300\t60\t20M\t=\t100\t-250\tTTTTGGGGCCCCAAAANNNN\t!\"#$%&'()*+,-./01234\tXS:i:-100000\tXb:i:200\n"
		"u1\t4\t*\t0\t0\t*\t*\t0\t0\tACGTN\t*\n"
		"u2\t77\t*\t0\t0\t*\t*\t0\t0\t*\t*\n"
		"m1\t65\tchr2\t5000\t255\t7M\tc3\t17\t0\tRYKMSWB\t~~~~~~~\tXf:f:1.5\tXg:f:-0.000125\tXh:f:123456.7\n"
		"m2\t129\tc3\t1\t0\t3M\tchr2\t5000\t0\tDHV\tAAA\tXH:H:0AFF\tXZ:Z:hello world\tXB:B:c,-128,0,127\n"
		"m3\t0\tc4\t42\t1\t4M\t*\t0\t0\tacgt\tIIII\tXC:B:C,0,255\tXs:B:s,-32768,32767\tXS:B:S,0,65535\n"
		"m4\t256\tchr1\t77\t3\t4M\t*\t0\t0\t=ACG\tIIII\tXi:B:i,-2147483648,2147483647\tXI:B:I,0,4294967295\tXF:B:f,1.5,-2.25,0\n"
		"m5\t2048\tchr1\t9\t9\t2M\tchr1\t9\t0\tAC\tII\tXE:B:c\tXq:i:-2147483648\tXu:i:4294967295\tXc:i:-128\tXw:i:-32768\n";

	// Keeps empty pieces: "a,,b" gives three pieces, and a text without the separator, even an
	// empty one, gives exactly one.
	std::vector<std::string> split(std::string const & s, char const c)
	{
		std::vector<std::string> V;
		std::string::size_type a = 0;
		while (true)
		{
			auto const e = s.find(c, a);
			V.push_back(s.substr(a, e == std::string::npos ? std::string::npos : e - a));
			if (e == std::string::npos)
				return V;
			a = e + 1;
		}
	}

	// compares SAM lines, with the values of f fields and f arrays compared as numbers
	void expectSameLine(std::string const & ours, std::string const & theirs)
	{
		std::vector<std::string> const A = split(ours, '\t'), B = split(theirs, '\t');
		// A failed ASSERT leaves only this helper. It keeps the loop from indexing past the
		// shorter list, while the calling test goes on with its next line.
		ASSERT_EQ(A.size(), B.size()) << ours << "\n" << theirs;
		for (size_t i = 0; i < A.size(); ++i)
		{
			// Eleven mandatory columns come first, so optional fields start at index 11. The tag
			// takes two characters, which puts the type at offset 2. A float array without
			// elements has no comma and is compared as text.
			bool const isf = i >= 11 && A[i].size() > 5 && (A[i].compare(2, 3, ":f:") == 0 || A[i].compare(2, 5, ":B:f,") == 0);
			if (!isf)
			{
				EXPECT_EQ(A[i], B[i]) << ours;
				continue;
			}
			// XF:f:1.5 has its value at offset 5, XF:B:f,1.5 has its first element at offset 7.
			std::string::size_type const off = A[i][3] == 'f' ? 5 : 7;
			ASSERT_EQ(A[i].substr(0, off), B[i].substr(0, off));
			std::vector<std::string> const X = split(A[i].substr(off), ','), Y = split(B[i].substr(off), ',');
			ASSERT_EQ(X.size(), Y.size()) << A[i];
			// The tolerance is 1e-5 around zero and grows with the value, to about 1.2 for
			// 123456.7, because the two programs may print a different number of digits.
			for (size_t j = 0; j < X.size(); ++j)
				EXPECT_NEAR(std::stod(X[j]), std::stod(Y[j]), 1e-5 * (1 + std::fabs(std::stod(Y[j])))) << A[i] << " " << B[i];
		}
	}

	BamAlignment parse(BamHeader const & H, std::string const & line)
	{
		BamAlignment A;
		SamInfo info(H, &A);
		// The end pointer handed to the parser is the position of the line feed, so the line is
		// passed without it.
		std::string const l = line + "\n";
		info.parseSamLine(l.data(), l.data() + l.size() - 1);
		return A;
	}

	// the alignment records of an uncompressed BAM file (the part after the header)
	std::string recordBytes(std::string const & raw)
	{
		typedef tarvic::alnio::DecoderBase D;
		uint8_t const * p = reinterpret_cast<uint8_t const *>(raw.data());
		// Starts behind the 4-byte magic, at the length of the header text.
		uint64_t off = 4;
		uint64_t const ltext = D::getLEInteger(p + off, 4);
		off += 4 + ltext;
		uint64_t const nref = D::getLEInteger(p + off, 4);
		off += 4;
		// A reference entry is a 4-byte name length, the name with its closing zero and a 4-byte
		// sequence length: chr1 takes 4 + 5 + 4 = 13 bytes.
		for (uint64_t i = 0; i < nref; ++i)
			off += 4 + D::getLEInteger(p + off, 4) + 4;
		return raw.substr(off);
	}
}

TEST(BamAlignmentFormat, FloatsReadBackToTheSameValue)
{
	BamHeader const H(hdr);
	// The expected texts are the shortest decimals that give the same 32-bit float again:
	// 0.333333343 needs only 0.33333334. The list includes the largest finite float, 3.4028235e38,
	// and the smallest normal one, 1.17549435e-38.
	struct Case { char const * in; char const * out; } const cases[] = {
		{ "1e-20", "1e-20" }, { "0.1", "0.1" }, { "-2", "-2" }, { "0", "0" }, { "123456.7", "123456.7" },
		{ "3.4028235e38", "3.4028235e+38" }, { "1.17549435e-38", "1.1754944e-38" }, { "-7.5e-10", "-7.5e-10" },
		{ "0.333333343", "0.33333334" }, { "16777216", "16777216" },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.in);
		// The value appears as a single field and as an array element, so both ways of printing a
		// float are checked.
		std::string const line = std::string("r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\tXF:f:") + c.in + "\tXB:B:f," + c.in;
		std::string const out = parse(H, line).formatAlignment(H);
		EXPECT_EQ(out, std::string("r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\tXF:f:") + c.out + "\tXB:B:f," + c.out);
		// SAM to SAM keeps every float bit
		BamAlignment const A = parse(H, line);
		BamAlignment const B = parse(H, out);
		// Equal lengths must be certain first, since memcmp reads that many bytes from both
		// records.
		ASSERT_EQ(A.recordLength, B.recordLength);
		EXPECT_EQ(std::memcmp(A.D(), B.D(), A.recordLength), 0);
	}
}

TEST(BamAlignmentFormat, LineRules)
{
	BamHeader const H(hdr);
	struct Case { char const * in; char const * out; } const cases[] = {
		// unmapped without mate: *, 0, *, 0
		{ "u\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*", "u\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*" },
		// mate on the same reference prints "=", qualities of 0xFF print "*"
		{ "r\t1\tc4\t5\t7\t2M\tc4\t9\t-3\tAC\t*", "r\t1\tc4\t5\t7\t2M\t=\t9\t-3\tAC\t*" },
		{ "r\t1\tc4\t5\t7\t2M\tchr1\t9\t-3\tAC\tI#", "r\t1\tc4\t5\t7\t2M\tchr1\t9\t-3\tAC\tI#" },
		// integer types all print as i, floats in the shortest form that reads back the same
		{ "r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\tXF:f:1.5\tXB:B:s,-1,2\tXE:B:c",
		  "r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\tXF:f:1.5\tXB:B:s,-1,2\tXE:B:c" },
	};
	for (auto const & c : cases)
		EXPECT_EQ(parse(H, c.in).formatAlignment(H), c.out);

	// aux values of every integer width at their extremes, built directly
	BamAlignment A = parse(H, "r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*");
	tarvic::fastx::EntityBuffer<uint8_t> buf;
	// Aux fields stand at the end of a record, so new ones can simply be appended to a copy of its
	// bytes. swapBuffer then hands the longer array to A and returns its length.
	buf.put(A.data.begin(), A.recordLength);
	BamAlignmentEncoderBase::putAuxNumber(buf, "Xc", 'c', -128);
	BamAlignmentEncoderBase::putAuxNumber(buf, "XC", 'C', 200);
	BamAlignmentEncoderBase::putAuxNumber(buf, "Xs", 's', -32768);
	BamAlignmentEncoderBase::putAuxNumber(buf, "XS", 'S', 65535);
	BamAlignmentEncoderBase::putAuxNumber(buf, "Xi", 'i', INT32_MIN);
	BamAlignmentEncoderBase::putAuxNumber(buf, "XI", 'I', UINT32_MAX);
	std::vector<int64_t> const arr = { -128, 127 };
	BamAlignmentEncoderBase::putAuxNumberArray(buf, "XB", 'c', arr);
	A.recordLength = buf.swapBuffer(A.data);
	EXPECT_EQ(A.formatAlignment(H), "r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\tXc:i:-128\tXC:i:200\tXs:i:-32768\tXS:i:65535"
		"\tXi:i:-2147483648\tXI:i:4294967295\tXB:B:c,-128,127");

	// bit 0x8000 over a short CIGAR is an ordinary flag bit and shows
	BamAlignment B = parse(H, "r\t17\tchr1\t5\t0\t2M\t*\t0\t0\tAC\tII");
	// 0x8011 is 0x8000 + 17, or 32785. With 0x8000 set, bytes 10 and 11 count as the upper half of
	// the CIGAR count, so they are cleared to leave the count at the one operation of 2M.
	B.putFlags(0x8011);
	B.data[10] = B.data[11] = 0; // high 16 bits of the CIGAR count in the big-CIGAR form
	EXPECT_EQ(split(B.formatAlignment(H), '\t')[1], "32785");
	// as the long-CIGAR marker it never shows
	std::string cigar;
	// Gives 2 * 32768 = 65536 operations, one more than a 16-bit count can hold. Each 1M1I uses
	// two query letters, hence the 65536 letters of sequence below.
	for (int i = 0; i < 32768; ++i)
		cigar += "1M1I";
	BamAlignment const L = parse(H, "r\t17\tchr1\t5\t0\t" + cigar + "\t*\t0\t0\t" + std::string(65536, 'A') + "\t*");
	// The stored flags are the 17 of the line plus the marker bit 0x8000; the formatter has to
	// take the marker out again.
	ASSERT_EQ(L.getFlags(), 0x8011u);
	EXPECT_EQ(split(L.formatAlignment(H), '\t')[1], "17");

	// an aux field of unknown type
	BamAlignment U = parse(H, "r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\tXZ:Z:ab");
	// The field ends the record as X Z Z a b and a zero byte, so the fourth byte from the end is
	// its type.
	U.data[U.recordLength - 4] = 'Q';
	try
	{
		U.formatAlignment(H);
		ADD_FAILURE() << "no error";
	}
	catch (tarvic::exception::TarvicException const & e)
	{
		EXPECT_NE(std::string(e.what()).find("Unable to handle type Q(81)"), std::string::npos) << e.what();
	}
}

TEST(BamAlignmentFormat, PrintNumbers)
{
	std::ostringstream o;
	BamAlignmentDecoderBase::printNumber16(o, 0); o << ' ';
	BamAlignmentDecoderBase::printNumber16(o, 65535); o << ' ';
	BamAlignmentDecoderBase::printNumber32(o, 4294967295u); o << ' ';
	// INT64_MIN has no positive counterpart in 64 bits, so printing it by plain negation would
	// overflow.
	BamAlignmentDecoderBase::printNumberSigned(o, INT64_MIN); o << ' ';
	BamAlignmentDecoderBase::printNumberSigned(o, -1); o << ' ';
	BamAlignmentDecoderBase::printNumberSigned(o, 10);
	EXPECT_EQ(o.str(), "0 65535 4294967295 -9223372036854775808 -1 10");
}

TEST(SamEncoder, SamtoolsBamPrintsLikeSamtools)
{
	TempDir T;
	writeFile(T.file("in.sam"), hdr + body);
	// Without --no-PG samtools adds a @PG line of its own to the header, and the header lines
	// below must match exactly.
	run("samtools view --no-PG -b -o " + T.file("in.bam") + " " + T.file("in.sam"));

	BamDecoder dec(T.file("in.bam"));
	std::ostringstream out;
	{
		// The encoder writes the header text by itself; samtools has to be asked for it with -h.
		// Both lists of lines therefore begin with the header.
		SamEncoder enc(out, dec.getHeader());
		while (dec.readAlignment())
			enc.writeAlignment(dec.getAlignment());
		enc.flush();
	}
	std::vector<std::string> const ours = lines(out.str());
	std::vector<std::string> const theirs = lines(run("samtools view --no-PG -h " + T.file("in.bam")));
	ASSERT_EQ(ours.size(), theirs.size());
	for (size_t i = 0; i < ours.size(); ++i)
	{
		// SAM does not allow a read name to begin with @, so the first character tells header
		// lines from records.
		if (ours[i][0] == '@')
			EXPECT_EQ(ours[i], theirs[i]);
		else
			expectSameLine(ours[i], theirs[i]);
	}
}

TEST(SamEncoder, SamParsedAndWrittenAsBamMatchesSamtools)
{
	TempDir T;
	writeFile(T.file("in.sam"), hdr + body);
	{
		std::istringstream in(hdr + body);
		SamDecoder dec(in);
		// The files are compared through samtools view or after decompression, never as compressed
		// bytes, which depend on the compressor and on how the data is cut into blocks.
		BamWriter W(T.file("ours.bam"), dec.getHeader(), 6);
		while (dec.readAlignment())
			W.writeAlignment(dec.getAlignment());
		W.flush();
	}
	run("samtools view --no-PG -b -o " + T.file("theirs.bam") + " " + T.file("in.sam"));
	EXPECT_EQ(status("samtools quickcheck " + T.file("ours.bam")), 0);
	EXPECT_EQ(run("samtools view " + T.file("ours.bam")), run("samtools view " + T.file("theirs.bam")));

	// record bytes: samtools stores i values in the smallest type, we always in 4 bytes, so the
	// byte comparison uses the lines without integer optional fields
	std::string nobody;
	// Rebuilds each line without its :i: fields, so p1 loses NM:i:3 but keeps RG:Z:g1. The size
	// test comes first because compare at offset 2 throws for a text shorter than that, such as *.
	// Arrays of type i stay, as their text at offset 2 is :B:.
	for (std::string const & l : lines(body))
	{
		std::string r;
		for (std::string const & f : split(l, '\t'))
			if (f.size() < 5 || f.compare(2, 3, ":i:") != 0)
				r += (r.empty() ? "" : "\t") + f;
		nobody += r + "\n";
	}
	writeFile(T.file("noint.sam"), hdr + nobody);
	{
		std::istringstream in(hdr + nobody);
		SamDecoder dec(in);
		BamWriter W(T.file("ours2.bam"), dec.getHeader(), 6);
		while (dec.readAlignment())
			W.writeAlignment(dec.getAlignment());
		W.flush();
	}
	run("samtools view --no-PG -b -o " + T.file("theirs2.bam") + " " + T.file("noint.sam"));
	// BAM compression is a series of gzip members, so plain gzip can unpack the file.
	std::string const ours = recordBytes(run("gzip -dc < " + T.file("ours2.bam")));
	std::string const theirs = recordBytes(run("gzip -dc < " + T.file("theirs2.bam")));
	EXPECT_EQ(ours.size(), theirs.size());
	// Compared as a bool, so a mismatch does not put the binary data into the test output.
	EXPECT_TRUE(ours == theirs);
}

TEST(SamEncoder, HeaderAndFailure)
{
	BamHeader const H(hdr);
	std::ostringstream out;
	{
		SamEncoder enc(out, H);
		enc.writeAlignment(parse(H, "u\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*"));
		enc.flush();
	}
	EXPECT_EQ(out.str(), H.text + "u\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\n");

	// On Linux each write to /dev/full fails for lack of space. An exception from writeAlignment
	// would end the test as failed, so the error has to be held back until flush reports it.
	SamEncoder full("/dev/full", H);
	for (int i = 0; i < 10000; ++i)
		full.writeAlignment(parse(H, "u\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*"));
	EXPECT_THROW(full.flush(), tarvic::exception::TarvicException);
}
