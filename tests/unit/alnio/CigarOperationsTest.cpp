/*
 * Builds small BAM records from CIGAR, sequence and MD text and checks how a record's CIGAR is
 * read, normalised, converted to and from an alignment trace and replaced, along with sequence
 * replacement and the ACGT test. Results are compared as CIGAR text or, where nothing may change,
 * as raw record bytes. The calls that rebuild a record take their work buffers from the caller,
 * either grouped in Scratch or as a single array.
 */
#include "ExceptionMessage.hpp"
#include "alnio/RecordBuilder.hpp"
#include "lcs/TraceText.hpp"

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/CigarStringParser.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvic::alnio;
using orvanetest::RecordSpec;
using orvanetest::buildRecord;

namespace
{
	// An empty md leaves the MD field out. XY is added last, so a test can look for it to see
	// whether the tail of the record survived a change of size further ahead.
	BamAlignment record(std::string const & cigar, std::string const & seq, std::string const & md = std::string())
	{
		RecordSpec s;
		s.name = "q1";
		s.cigar = cigar;
		s.seq = seq;
		s.qual = std::string(seq.size(), 'I');
		BamAlignment A = buildRecord(s);
		if (!md.empty())
			A.putAuxString("MD", md);
		A.putAuxNumber("XY", 'i', 77);
		return A;
	}

	// read bases a CIGAR text consumes (M, I, S, =, X)
	uint64_t readLength(std::string const & cigar)
	{
		uint64_t n = 0;
		for (auto const & op : orvanetest::parseCigar(cigar))
			if (op.first == 0 || op.first == 1 || op.first == 4 || op.first == 7 || op.first == 8)
				n += op.second;
		return n;
	}

	template<typename array_type>
	std::string pairText(array_type const & P, uint64_t const n)
	{
		std::string s;
		for (uint64_t i = 0; i < n; ++i)
			s += std::to_string(P[i].second) + BamAlignmentDecoderBase::cigarOpToChar(P[i].first);
		return s;
	}

	struct Scratch
	{
		BamAlignment::md_token_array_type T;
		BamAlignment::char_array_type R, S;
		BamAlignment::code_array_type O;
		BamAlignment::cigar_pair_array_type P;
		BamAlignment::D_array_type B;
	};
}

TEST(CigarOperations, ClipLengths)
{
	struct Case { std::string cigar; uint64_t fs, fh, bs, bh; };
	// Hard clipping counts only when it is outermost: in 3S5H10M the H stands inside the S and
	// gives 0, and in 2H3S1H4M1H2S both inner 1H are ignored.
	std::vector<Case> const cases = {
		{ "5H3S10M2S4H", 3, 5, 2, 4 },
		{ "3S5H10M", 3, 0, 0, 0 },
		{ "10M", 0, 0, 0, 0 },
		{ "2H3S1H4M1H2S", 3, 2, 2, 0 },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.cigar);
		BamAlignment const A = record(c.cigar, std::string(readLength(c.cigar), 'A'));
		EXPECT_EQ(A.getFrontSoftClipping(), c.fs);
		EXPECT_EQ(A.getFrontHardClipping(), c.fh);
		EXPECT_EQ(A.getBackSoftClipping(), c.bs);
		EXPECT_EQ(A.getBackHardClipping(), c.bh);
	}
}

TEST(CigarOperations, RunDecoderAndByteCounts)
{
	BamAlignment const A = record("2S3M1I", "ACGTAC");
	CigarRunLengthDecoder dec = A.getCigarRunLengthDecoder();
	std::vector<std::pair<uint32_t, uint32_t> > got;
	CigarRunLengthDecoder::pair_type P;
	ASSERT_TRUE(dec.peekNext(P));
	EXPECT_EQ(P, CigarRunLengthDecoder::pair_type(4, 2));
	while (dec.getNext(P))
		got.push_back(P);
	EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t> >{ { 4, 2 }, { 0, 3 }, { 1, 1 } }));
	EXPECT_FALSE(dec.peekNext(P));
	// 32 fixed bytes plus "q1" and its NUL give 35, three operations of 4 bytes give 12, and six
	// bases at 4 bits each take 3.
	EXPECT_EQ(A.getNumPreCigarBytes(), 35u);
	EXPECT_EQ(A.getNumCigarBytes(), 12u);
	EXPECT_EQ(A.getNumPreSeqBytes(), 47u);
	EXPECT_EQ(A.getNumSeqBytes(), 3u);
}

TEST(CigarOperations, PutCigarLenLongForm)
{
	BamAlignment A = record("4M", "ACGT");
	// 70000 is 1 * 65536 + 4464: the low part goes into the 16-bit count, the high part into the
	// bin field, and a flag marks this form.
	A.putCigarLen(70000);
	EXPECT_EQ(BamAlignmentDecoderBase::getFlagNC(A.D()) & 0xFFFFu, 4464u);
	EXPECT_TRUE(A.getFlags() & TARVIC_ALNIO_FCIGAR32);
	EXPECT_EQ(A.getBin(), 1u);
	EXPECT_EQ(A.getNCigar(), 70000u);
	A.putCigarLen(10);
	EXPECT_EQ(A.getNCigar(), 10u);
	EXPECT_FALSE(A.getFlags() & TARVIC_ALNIO_FCIGAR32);
	// Going back to a short count clears the flag but leaves the 1 in the bin field, so a caller
	// that needs the real bin has to set it again.
	EXPECT_EQ(A.getBin(), 1u);
	A.putSeqLen(3);
	EXPECT_EQ(A.getLseq(), 3);
}

TEST(CigarOperations, NormalizeCigar)
{
	struct Case { std::string cigar; std::string seq; std::string md; std::string expected; };
	// The MD text decides between = and X: 2T1 is two matches, a mismatch and a match. Insertions
	// and clips do not appear in MD, so in 3^AC0T the 3 covers AC and the G after the inserted T,
	// and 0T makes the last base 1X.
	std::vector<Case> const cases = {
		{ "4M", "ACGT", "2T1", "2=1X1=" },
		// an N in the read against an N of the reference is a mismatch, as in MD
		{ "4M", "ACNT", "2N1", "2=1X1=" },
		// neighbouring runs merge across operations
		{ "3M2=", "ACGTA", "5", "5=" },
		{ "2S2M1I1M2D1M", "GGACTGA", "3^AC0T", "2S2=1I1=2D1X" },
		{ "1H2M1H", "AC", "2", "1H2=1H" },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.cigar + " " + c.md);
		BamAlignment A = record(c.cigar, c.seq, c.md);
		Scratch X;
		EXPECT_TRUE(A.traveHaveMatchOp());
		uint64_t const n = A.normalizeCigar(X.T, X.R, X.S, X.O, X.P);
		EXPECT_EQ(pairText(X.P, n), c.expected);
		std::string const name = A.getName();
		std::string const aux = A.getAuxString("MD");
		A.ensureNormalizedCigar(X.T, X.R, X.S, X.O, X.P, X.B);
		EXPECT_EQ(A.getCigarString(), c.expected);
		EXPECT_EQ(A.getRead(), c.seq);
		EXPECT_EQ(A.getName(), name);
		EXPECT_EQ(A.getAuxString("MD"), aux);
		EXPECT_TRUE(A.valid().validity == validity_ok);
	}

	// without M: the record's own pairs, and ensureNormalizedCigar changes no byte
	BamAlignment A = record("2=1X", "ACG");
	Scratch X;
	EXPECT_FALSE(A.traveHaveMatchOp());
	EXPECT_FALSE(BamAlignment::traceHaveMatchOp(A.D()));
	EXPECT_EQ(pairText(X.P, A.normalizeCigar(X.T, X.R, X.S, X.O, X.P)), "2=1X");
	std::vector<uint8_t> const before = orvanetest::bytes(A);
	A.ensureNormalizedCigar(X.T, X.R, X.S, X.O, X.P, X.B);
	EXPECT_EQ(orvanetest::bytes(A), before);

	// an N operation cannot be rebuilt from MD
	BamAlignment const N = record("2M3N2M", "ACGT", "4");
	EXPECT_EQ(orvanetest::thrownMessage([&] { N.normalizeCigar(X.T, X.R, X.S, X.O, X.P); }, "none"),
		"[E] BamAlignmentDecoderBase::getReferenceStretch: unable to handle REF_SKIP operation\n");
}

TEST(CigarOperations, TraceToCigarAndBack)
{
	tarvic::lcs::AlignmentTraceContainer T;
	orvanetest::setTrace(T, "++I-DD");
	tarvic::autoarray::AutoArray<tarvic::lcs::AlignmentTraceContainer::op_block_type> blocks;
	tarvic::autoarray::AutoArray<BamAlignmentDecoderBase::cigar_operation> cigar;
	// The four numbers are front hard, front soft, back soft and back hard clipping. They wrap the
	// trace's four runs (2=, 1I, 1X, 2D) into eight operations; zeros, as in the next call, add
	// none.
	uint64_t n = CigarStringParser::traceToCigar(T, blocks, cigar, 1, 2, 3, 4);
	EXPECT_EQ(n, 8u);
	EXPECT_EQ(pairText(cigar, n), "1H2S2=1I1X2D3S4H");
	n = CigarStringParser::traceToCigar(T, blocks, cigar, 0, 0, 0, 0);
	EXPECT_EQ(n, 4u);
	EXPECT_EQ(pairText(cigar, n), "2=1I1X2D");

	tarvic::lcs::AlignmentTraceContainer U;
	CigarStringParser::cigarToTrace(cigar.begin(), cigar.begin() + n, U);
	EXPECT_EQ(U.traceToString(), "++I-DD");
	EXPECT_EQ(U.capacity(), 6u);

	std::vector<std::pair<int, int> > const m = orvanetest::parseCigar("5M");
	// A trace tells match from mismatch, which M does not, so M is refused by default; with the
	// last argument true it is skipped and adds no trace step.
	EXPECT_EQ(orvanetest::thrownMessage([&] { CigarStringParser::cigarToTrace(m.begin(), m.end(), U); }, "none"),
		"CigarStringParser::cigarToTrace(): unsupported CIGAR operation 0\n");
	CigarStringParser::cigarToTrace(m.begin(), m.end(), U, true);
	EXPECT_EQ(U.traceToString(), "");
	std::vector<std::pair<int, int> > const mixed = orvanetest::parseCigar("2S3=1N1D2H");
	// S, N and H leave no steps, so only 3= and 1D show up, and the earlier content of U is
	// replaced.
	CigarStringParser::cigarToTrace(mixed.begin(), mixed.end(), U, true);
	EXPECT_EQ(U.traceToString(), "+++D");
}

TEST(CigarOperations, ReplaceCigarKeepsNameAndAux)
{
	BamAlignment A = record("4M", "ACGT", "4");
	std::string const name = A.getName();
	std::vector<uint8_t> const before = orvanetest::bytes(A);
	// This is where the sequence starts, so the comparison below covers sequence, qualities and
	// aux data. Going from one operation to four moves that start by 12 bytes.
	uint64_t const auxOffset = A.getNumPreSeqBytes();
	// The operations use 2 + 1 + 1 read bases, matching ACGT, and 2 + 1000 + 1 reference bases,
	// which takes the end from 99 to 1102.
	std::vector<BamAlignment::cigar_pair_type> const ops = { { 7, 2 }, { 2, 1000 }, { 8, 1 }, { 4, 1 } };
	BamAlignment::D_array_type B;
	A.replaceCigarString(ops.begin(), ops.size(), B);
	EXPECT_EQ(A.getCigarString(), "2=1000D1X1S");
	EXPECT_EQ(A.getName(), name);
	EXPECT_EQ(A.getRead(), "ACGT");
	EXPECT_EQ(A.getAuxString("MD"), std::string("4"));
	std::vector<uint8_t> const after = orvanetest::bytes(A);
	EXPECT_TRUE(std::equal(before.begin() + auxOffset, before.end(), after.begin() + A.getNumPreSeqBytes()));
	// the bin follows the new reference span (99 .. 1102)
	EXPECT_EQ(A.getBin(), static_cast<uint32_t>(BamAlignmentReg2Bin::reg2bin(99, 1102)));
	EXPECT_TRUE(A.valid().validity == validity_ok);

	// more than 65,535 operations: the count's high bits are in the bin field
	std::vector<BamAlignment::cigar_pair_type> many(70000, BamAlignment::cigar_pair_type(2, 1));
	// The closing 4M uses up the four read bases and brings the reference length to 70000 + 4.
	many.push_back(BamAlignment::cigar_pair_type(0, 4));
	A.replaceCigarString(many.begin(), many.size(), B);
	EXPECT_EQ(A.getNCigar(), 70001u);
	EXPECT_EQ(A.getBin(), 1u);
	EXPECT_EQ(A.getReferenceLength(), 70004u);
	EXPECT_EQ(A.getRead(), "ACGT");
	A.replaceCigarString(ops.begin(), 1, B);
	EXPECT_EQ(A.getCigarString(), "2=");
	EXPECT_FALSE(A.getFlags() & TARVIC_ALNIO_FCIGAR32);
	// Unlike putCigarLen(), replaceCigarString() computes the bin again when the count returns to
	// the short form.
	EXPECT_EQ(A.getBin(), static_cast<uint32_t>(BamAlignmentReg2Bin::reg2bin(99, 101)));
}

TEST(CigarOperations, ReplaceSequenceKeepsNameAndAux)
{
	BamAlignment A = record("4M", "ACGT", "4");
	std::string const name = A.getName();
	BamSeqEncodeTable const table;
	BamAlignment::D_array_type B;
	// Five bases need three packed bytes instead of two, so the data behind them shifts. The CIGAR
	// stays 4M: a caller that changes the length has to replace it separately.
	A.replaceSequence(table, "acgtN", "!#+5I", 5, B);
	EXPECT_EQ(A.getRead(), "ACGTN");
	EXPECT_EQ(A.getQual(), "!#+5I");
	EXPECT_EQ(A.getName(), name);
	EXPECT_EQ(A.getCigarString(), "4M");
	EXPECT_EQ(A.getAuxString("MD"), std::string("4"));
	int32_t v = 0;
	EXPECT_TRUE(A.getAuxAsNumber("XY", v));
	EXPECT_EQ(v, 77);
	A.replaceSequence(table, "", "", 0, B);
	EXPECT_EQ(A.getLseq(), 0);
	EXPECT_EQ(A.getAuxString("MD"), std::string("4"));

	// The bad symbol comes after two good ones, so this also shows that a failure midway through
	// encoding leaves the record as it was.
	std::vector<uint8_t> const before = orvanetest::bytes(A);
	EXPECT_EQ(orvanetest::thrownMessage([&] { A.replaceSequence(table, "AC!T", "IIII", 4, B); }, "none"),
		"BamAlignmentEncoderBase::encodeSeq: ! is not a valid BAM symbol\n");
	EXPECT_EQ(orvanetest::bytes(A), before);
}

TEST(CigarOperations, CheckReadACGT)
{
	struct Case { std::string seq; bool acgt; };
	// Two bases share a byte, so ACGTA covers a last byte that is only half used. An empty
	// sequence counts as ACGT.
	std::vector<Case> const cases = {
		{ "ACGT", true }, { "ACGTA", true }, { "", true }, { "ACGTN", false }, { "ACRT", false }, { "A=GT", false }, { "N", false },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.seq);
		RecordSpec s;
		s.cigar = c.seq.empty() ? "" : std::to_string(c.seq.size()) + "M";
		s.seq = c.seq;
		s.qual = std::string(c.seq.size(), 'I');
		EXPECT_EQ(buildRecord(s).checkReadACGT(), c.acgt);
	}
	// BAM codes A, C, G and T as the single bits 1, 2, 4 and 8, while N is 15 with all four set.
	EXPECT_TRUE(BamAlignmentDecoderBase::isDecodedACGTUnchecked(8));
	EXPECT_FALSE(BamAlignmentDecoderBase::isDecodedACGTUnchecked(15));
}
