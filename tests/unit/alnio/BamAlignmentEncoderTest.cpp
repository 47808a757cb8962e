/*
 * Checks how alignment records are laid out in BAM bytes, and that wrong field values are refused.
 * Most tests fill a RecordSpec, let buildRecord() encode it, and read the result back through the
 * BamAlignment accessors; a spec is often changed step by step, so a later case depends on the
 * fields left by earlier ones. Expected bins are compared with literals or with reg2bin(), which
 * is itself checked first. CIGARs with too many operations for the 16 bit count are followed from
 * the in-memory form to the written form and back.
 */
#include "alnio/RecordBuilder.hpp"

#include <tarvic/alnio/BamAlignmentEncoderBase.hpp>
#include <gtest/gtest.h>

using namespace tarvic::alnio;
using orvanetest::RecordSpec;
using orvanetest::buildRecord;

namespace
{
	// Returns the message of the encoder's exception, or the empty string if the record was
	// accepted. Exceptions of other types are not caught here and fail the test.
	std::string encodeError(RecordSpec const & s)
	{
		try
		{
			buildRecord(s);
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			return ex.what();
		}
		return "";
	}
}

TEST(BamAlignmentEncoder, Reg2Bin)
{
	// Intervals are half open. The smallest bins span 2^14 bases and start at number 4681, so
	// position -1 falls one below, at 4680. The interval 16383 to 16385 crosses the border at
	// 16384 and needs the next larger bin, 585; the full 2^29 bases fit only bin 0.
	EXPECT_EQ(BamAlignmentReg2Bin::reg2bin(-1, 0, 14, 5), 4680);
	EXPECT_EQ(BamAlignmentReg2Bin::reg2bin(0, 1, 14, 5), 4681);
	EXPECT_EQ(BamAlignmentReg2Bin::reg2bin(16383, 16385, 14, 5), 585);
	EXPECT_EQ(BamAlignmentReg2Bin::reg2bin(0, 1 << 29, 14, 5), 0);

	tarvic::autoarray::AutoArray<int> A;
	// The return value says how many entries of A are valid. A is reused by the calls below, so
	// read no further than n.
	uint64_t n = BamAlignmentReg2Bin::reg2bins(0, 1, A, 14, 5);
	EXPECT_EQ(std::vector<int>(A.begin(), A.begin() + n), (std::vector<int>{4681, 585, 73, 9, 1}));
	// Position 2^26 is a border on every level but the root, so each of those levels adds two
	// bins: on the lowest, 4681 + 4095 = 8776 and its neighbour 8777.
	n = BamAlignmentReg2Bin::reg2bins((1 << 26) - 1, (1 << 26) + 1, A, 14, 5);
	EXPECT_EQ(std::vector<int>(A.begin(), A.begin() + n),
		(std::vector<int>{8776, 8777, 1096, 1097, 136, 137, 16, 17, 1, 2, 0}));
	EXPECT_EQ(BamAlignmentReg2Bin::reg2bins(5, 5, A, 14, 5), 0u);
}

TEST(BamAlignmentEncoder, BinOfRecords)
{
	RecordSpec s;
	// An unmapped record without a position gets the bin of the interval -1 to 0, which is 4680.
	s.flags = 0x4;
	s.pos = -1;
	s.refid = -1;
	EXPECT_EQ(buildRecord(s).getBin(), 4680u);
	s.pos = 100;
	EXPECT_EQ(buildRecord(s).getBin(), static_cast<uint32_t>(BamAlignmentReg2Bin::reg2bin(100, 101)));
	EXPECT_EQ(buildRecord(s).computeBin(), BamAlignmentReg2Bin::reg2bin(100, 101));
	s.flags = 0;
	// 5M from 16380 covers 16380 to 16384 and so touches two of the smallest bins, which moves the
	// record up to bin 585. getBin() reads the stored value, computeBin() derives it again, and
	// the two must agree.
	s.pos = 16380;
	s.cigar = "5M";
	BamAlignment A = buildRecord(s);
	EXPECT_EQ(A.getBin(), 585u);
	EXPECT_EQ(A.computeBin(), 585);
	// a CIGAR consuming no reference looks at [pos, pos - 1]
	s.pos = 16384;
	s.cigar = "5S";
	EXPECT_EQ(buildRecord(s).getBin(), static_cast<uint32_t>(BamAlignmentReg2Bin::reg2bin(16384, 16384)));
}

TEST(BamAlignmentEncoder, BigCigarForm)
{
	RecordSpec s;
	s.cigar = "";
	for (int i = 0; i < 32768; ++i)
		s.cigar += "1M1I";
	s.seq = std::string(65536, 'A');
	s.qual = std::string(65536, 'I');
	BamAlignment A = buildRecord(s);
	// In this form the bin field holds the upper 16 bits of the operation count and flag bit
	// 0x8000 marks it. 65536 is 1 * 65536 + 0, so the bin is 1 and the ordinary count field is 0.
	EXPECT_EQ(A.getBin(), 1u);
	EXPECT_EQ(A.getFlags(), 0x8000u);
	EXPECT_EQ(BamAlignmentDecoderBase::getFlagNC(A.D()) & 0xFFFF, 0u);
	EXPECT_EQ(A.getNCigar(), 65536u);
	EXPECT_EQ(A.getReferenceLength(), 32768u);
	EXPECT_EQ(A.valid().validity, validity_ok);

	// written form: placeholder CIGAR and CG:B:I, read back to the same record
	BamAlignmentEncoderBase::buffer_type out;
	ASSERT_TRUE(BamAlignmentEncoderBase::encodeStandardBigCigar(A.D(), A.recordLength, out));
	BamAlignment W;
	// swapBuffer() hands the bytes over to W.data and returns their length, so both members have
	// to be set together.
	W.recordLength = out.swapBuffer(W.data);
	EXPECT_EQ(W.valid().validity, validity_ok);
	EXPECT_EQ(W.getNCigar(), 2u);
	EXPECT_EQ(W.getFlags(), 0u);
	// The placeholder is the read length as S followed by the reference length as N. The marker
	// bit is gone and the bin is a real one again, computed over the 32768 reference bases from
	// position 99.
	EXPECT_EQ(W.getCigarString(), "65536S32768N");
	EXPECT_EQ(W.getBin(), static_cast<uint32_t>(BamAlignmentReg2Bin::reg2bin(99, 99 + 32768)));
	EXPECT_NE(W.getAux("CG"), nullptr);
	ASSERT_TRUE(W.convertStandardBigCigar());
	EXPECT_EQ(orvanetest::bytes(W), orvanetest::bytes(A));

	BamAlignment const small = buildRecord();
	// A CIGAR that fits the normal count needs no rewriting, which is reported as false.
	EXPECT_FALSE(BamAlignmentEncoderBase::encodeStandardBigCigar(small.D(), small.recordLength, out));
}

TEST(BamAlignmentEncoder, ConvertsShortCigarFromCGTag)
{
	// a placeholder record whose CG holds 3 operations: restored to the normal form
	RecordSpec s;
	// 4S equals the read length, which marks the placeholder, and 3N equals the reference length
	// of the real CIGAR below.
	s.cigar = "4S3N";
	s.seq = "ACGT";
	s.qual = "IIII";
	BamAlignment A = buildRecord(s);
	uint32_t const real[3] = {(2u << 4) | 0, (1u << 4) | 2, (2u << 4) | 1};
	std::vector<uint32_t> v(real, real + 3);
	BamAlignmentEncoderBase::buffer_type b(A.data, A.recordLength);
	BamAlignmentEncoderBase::putAuxString(b, "XA", "keep");
	// CG sits between two other tags, so the conversion has to cut it out of the middle and keep
	// both neighbours.
	BamAlignmentEncoderBase::putAuxNumberArray(b, "CG", 'I', v);
	BamAlignmentEncoderBase::putAuxNumber(b, "NM", 'i', 1);
	A.recordLength = b.swapBuffer(A.data);
	ASSERT_TRUE(A.convertStandardBigCigar());
	EXPECT_EQ(A.getCigarString(), "2M1D2I");
	EXPECT_EQ(A.getAux("CG"), nullptr);
	EXPECT_STREQ(A.getAuxString("XA"), "keep");
	EXPECT_NE(A.getAux("NM"), nullptr);
	EXPECT_EQ(A.valid().validity, validity_ok);
	EXPECT_EQ(A.getBin(), static_cast<uint32_t>(A.computeBin()));

	// no CG, or first operation not <l_seq>S: unchanged
	BamAlignment B = buildRecord(s);
	EXPECT_FALSE(B.convertStandardBigCigar());
	s.cigar = "4M";
	BamAlignment C = buildRecord(s);
	EXPECT_FALSE(C.convertStandardBigCigar());
}

TEST(BamAlignmentEncoder, Errors)
{
	RecordSpec s;
	s.name = "";
	EXPECT_EQ(encodeError(s), "BamAlignmentEncoderBase::encodeAlignment(): name  is invalid (cannot be stored in a BAM file)\n");
	s.name = "a@b";
	EXPECT_EQ(encodeError(s), "BamAlignmentEncoderBase::encodeAlignment(): name a@b is invalid (cannot be stored in a BAM file)\n");
	// The name length is stored in one byte that also counts the terminating zero, so 254
	// characters is the longest name.
	s.name = std::string(255, 'n');
	EXPECT_EQ(encodeError(s), "BamAlignmentEncoderBase::encodeAlignment: name \"" + s.name + "\"  is too long 255\n");
	s.name = std::string(254, 'n');
	EXPECT_EQ(encodeError(s), "");
	s.name = "r";
	s.mapq = 255;
	EXPECT_EQ(encodeError(s), "");
	s.mapq = 256;
	EXPECT_EQ(encodeError(s), "BamAlignmentEncoderBase::encodeAlignment: mapq 256 out of range\n");
	s.mapq = 0;
	s.flags = 0x7FFF;
	s.cigar = "5M";
	EXPECT_EQ(encodeError(s), "");
	// bit 0x8000 on a short CIGAR: an ordinary flag bit, held with bin 0
	s.flags = 0x8000;
	EXPECT_EQ(encodeError(s), "");
	EXPECT_EQ(buildRecord(s).getBin(), 0u);
	EXPECT_EQ(buildRecord(s).getNCigar(), 1u);
	s.flags = 0x10000;
	EXPECT_EQ(encodeError(s), "BamAlignmentEncoderBase::encodeAlignment: flags 65536 out of range\n");
	s.flags = 0xFFFF;
	// Again 65536 operations, now with all 16 flag bits set: bit 0x8000 being in use already must
	// not make the encoder refuse the record.
	s.cigar = std::string("1M1I") + std::string();
	for (int i = 1; i < 32768; ++i)
		s.cigar += "1M1I";
	s.seq = std::string(65536, 'A');
	s.qual = std::string(65536, 'I');
	EXPECT_EQ(encodeError(s), "");
	// Back to a short, matching record, so that the flags are the only thing wrong in the next
	// case.
	s.seq = "ACGTN";
	s.qual = "IIIII";
	s.cigar = "5M";
	s.flags = 0x10000;
	EXPECT_EQ(encodeError(s), "BamAlignmentEncoderBase::encodeAlignment: flags 65536 out of range\n");
	s.flags = 0;
	s.seq = "ACUGT";
	EXPECT_EQ(encodeError(s), "BamAlignmentEncoderBase::encodeSeq: U is not a valid BAM symbol\n");
}

TEST(BamAlignmentEncoder, SequencePacking)
{
	RecordSpec s;
	s.seq = "ACGTN";
	BamAlignment A = buildRecord(s);
	uint8_t const * seq = BamAlignmentDecoderBase::getSeq(A.D());
	// Two bases share a byte, the first in the upper half: A = 1 and C = 2 give 0x12. With an odd
	// length the last lower half stays zero, so N = 15 gives 0xF0.
	EXPECT_EQ(seq[0], 0x12);
	EXPECT_EQ(seq[1], 0x48);
	EXPECT_EQ(seq[2], 0xF0);
	s.seq = "acgtn";
	BamAlignment B = buildRecord(s);
	EXPECT_EQ(orvanetest::bytes(A), orvanetest::bytes(B));
	BamSeqEncodeTable const T;
	EXPECT_EQ(T['='], 0);
	EXPECT_EQ(T['b'], 14);
	// 16 does not fit into four bits and so can mark a symbol that has no code, such as the U
	// refused above.
	EXPECT_EQ(T['U'], 16);
}

TEST(BamAlignmentEncoder, AuxWriters)
{
	BamAlignmentEncoderBase::buffer_type b;
	BamAlignmentEncoderBase::putAuxNumber(b, "XA", 'A', 'q');
	BamAlignmentEncoderBase::putAuxNumber(b, "Xc", 'c', -2);
	BamAlignmentEncoderBase::putAuxNumber(b, "Xs", 's', -300);
	BamAlignmentEncoderBase::putAuxNumber(b, "XS", 'S', 65535u);
	BamAlignmentEncoderBase::putAuxNumber(b, "XI", 'I', static_cast<uint64_t>(4000000000ull));
	BamAlignmentEncoderBase::putAuxNumber(b, "Xf", 'f', 1.5f);
	char const hex[] = "0AFF";
	BamAlignmentEncoderBase::putAuxHexString(b, std::string("XH"), hex, hex + 4);
	std::vector<int> sv = {-1, 2};
	BamAlignmentEncoderBase::putAuxNumberArray(b, "Xb", 's', sv);
	// Each entry is the two tag characters, the type character and the value in little endian
	// order: -300 is 0xFED4 and is stored as D4 FE. The array adds its element type and a 32 bit
	// count of 2, and its int elements are narrowed to 16 bits. The hex string gets a closing zero
	// although the range passed in ends before one.
	std::vector<uint8_t> const want = {
		'X', 'A', 'A', 'q',
		'X', 'c', 'c', 0xFE,
		'X', 's', 's', 0xD4, 0xFE,
		'X', 'S', 'S', 0xFF, 0xFF,
		'X', 'I', 'I', 0x00, 0x28, 0x6B, 0xEE,
		'X', 'f', 'f', 0x00, 0x00, 0xC0, 0x3F,
		'X', 'H', 'H', '0', 'A', 'F', 'F', 0,
		'X', 'b', 'B', 's', 2, 0, 0, 0, 0xFF, 0xFF, 2, 0};
	EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), want);
}
