/*
 * Builds BAM records in memory from a RecordSpec and checks the accessors, editors and stream
 * functions of BamAlignment against values worked out by hand. A record is one byte array plus
 * recordLength, which may be smaller than the array, so comparisons go through bytes() and not
 * through the array size. Most tests start from the default record, named r1 with the bases ACGTN,
 * and change just the fields they need. Malformed auxiliary data is attached as raw bytes, since
 * the put functions would not produce it.
 */
#include "alnio/RecordBuilder.hpp"

#include <tarvic/alnio/BamAlignment.hpp>
#include <gtest/gtest.h>

#include <sstream>

using namespace tarvic::alnio;
using orvanetest::RecordSpec;
using orvanetest::buildRecord;

namespace
{
	// Rebuilds the record with the given bytes behind its last field. Nothing is checked, so
	// broken or unknown auxiliary fields can be added.
	void appendRaw(BamAlignment & A, std::vector<uint8_t> const & raw)
	{
		std::vector<uint8_t> V = orvanetest::bytes(A);
		V.insert(V.end(), raw.begin(), raw.end());
		A = orvanetest::fromBytes(V);
	}
}

TEST(BamAlignment, FixedFieldsAndAreas)
{
	RecordSpec s;
	s.name = "read/1";
	s.refid = 3;
	s.pos = 1000;
	s.mapq = 60;
	s.flags = 0x63;
	s.cigar = "2S3M";
	s.nextrefid = 4;
	s.nextpos = 2000;
	s.tlen = -150;
	s.seq = "ACGTA";
	s.qual = "!#+5I";
	BamAlignment const A = buildRecord(s);
	EXPECT_EQ(A.getRefID(), 3);
	EXPECT_EQ(A.getPos(), 1000);
	EXPECT_EQ(A.getMapQ(), 60u);
	EXPECT_EQ(A.getFlags(), 0x63u);
	EXPECT_EQ(A.getNextRefID(), 4);
	EXPECT_EQ(A.getNextPos(), 2000);
	EXPECT_EQ(A.getTlen(), -150);
	EXPECT_EQ(A.getLseq(), 5);
	EXPECT_STREQ(A.getName(), "read/1");
	EXPECT_EQ(A.getLReadName(), 7u);
	EXPECT_EQ(A.getNCigar(), 2u);
	EXPECT_EQ(A.getCigarString(), "2S3M");
	EXPECT_EQ(A.getRead(), "ACGTA");
	EXPECT_EQ(A.getQual(), "!#+5I");
	// 32 fixed bytes plus 7 for the name with its terminating zero. Two 4-byte CIGAR operations
	// bring this to 47, five bases packed two to a byte add 3, and five qualities end the record
	// at 55.
	EXPECT_EQ(A.getNumPreCigarBytes(), 39u);
	EXPECT_EQ(A.getNumCigarBytes(), 8u);
	EXPECT_EQ(A.getNumPreSeqBytes(), 47u);
	EXPECT_EQ(A.getNumSeqBytes(), 3u);
	EXPECT_EQ(A.getNumPostSeqBytes(), 5u);
	EXPECT_EQ(A.recordLength, 55u);
	// 0x63 is 0x1 + 0x2 + 0x20 + 0x40, so the read is paired and read 1, and neither the unmapped
	// bit 0x4 nor the read 2 bit 0x80 is set.
	EXPECT_TRUE(A.isPaired());
	EXPECT_TRUE(A.isRead1());
	EXPECT_FALSE(A.isRead2());
	EXPECT_TRUE(A.isMapped());
	EXPECT_EQ(BamAlignmentDecoderBase::getCigarFieldOpAsChar(A.D(), 0), 'S');
	EXPECT_EQ(BamAlignmentDecoderBase::getCigarFieldLength(A.D(), 1), 3u);
	// Operation codes run from 0 to 8, so 9 is the first one without a letter.
	EXPECT_EQ(BamAlignmentDecoderBase::cigarOpToChar(9), '?');

	tarvic::autoarray::AutoArray<BamAlignment::cigar_operation> ops;
	EXPECT_EQ(A.getCigarOperations(ops), 2u);
	// Each entry is the operation code followed by its length: 4 is S and 0 is M.
	EXPECT_EQ(ops[0], BamAlignment::cigar_operation(4, 2));
	EXPECT_EQ(ops[1], BamAlignment::cigar_operation(0, 3));

	BamAlignment B = buildRecord();
	B.putRefId(-1);
	B.putNextRefId(7);
	B.putFlags(0x404);
	EXPECT_EQ(B.getRefID(), -1);
	EXPECT_EQ(B.getRefIDChecked(), -1);
	EXPECT_EQ(B.getNextRefID(), 7);
	EXPECT_EQ(B.getFlags(), 0x404u);
	// Flags and CIGAR count are neighbours in one 32-bit word, so writing the flags must leave the
	// count alone.
	EXPECT_EQ(B.getNCigar(), 1u);
	B.putRefId(-5);
	// The checked getter turns any negative id into -1, so callers have one value to test for.
	EXPECT_EQ(B.getRefIDChecked(), -1);
}

TEST(BamAlignment, BigCigarCountFromBinField)
{
	BamAlignment A = buildRecord();
	uint8_t * D = A.data.begin();
	// flag 0x8000, bin field 0x0001, n_cigar 0x0002
	BamAlignmentEncoderBase::putLESingle<uint16_t>(D, 10, 1);
	BamAlignmentEncoderBase::putLESingle<uint16_t>(D, 12, 2);
	A.putFlags(0x8000);
	// With flag 0x8000 set, the bin field supplies the upper 16 bits of the count: (1 << 16) + 2 =
	// 65538. Just the count is read here; the record does not hold that many operations.
	EXPECT_EQ(A.getNCigar(), 65538u);
}

TEST(BamAlignment, CoordinatesAndClipping)
{
	RecordSpec s;
	s.pos = 99;
	s.cigar = "3S10M5S";
	s.seq = std::string(18, 'A');
	s.qual = std::string(18, 'I');
	BamAlignment A = buildRecord(s);
	EXPECT_EQ(BamAlignmentDecoderBase::getFrontClipping(A.D()), 3u);
	EXPECT_EQ(BamAlignmentDecoderBase::getBackClipping(A.D()), 5u);
	// The stored position 99 is zero-based and the reported start is one-based, hence 100. Ten
	// matched bases then end at 109.
	EXPECT_EQ(A.getAlignmentStart(), 100);
	EXPECT_EQ(A.getAlignmentEnd(), 109);
	// On the forward strand the coordinate is the start moved back over the front clipping: 100 -
	// 3 = 97.
	EXPECT_EQ(A.getCoordinate(), 97);
	A.putFlags(0x10);
	// On the reverse strand it is the end moved forward over the back clipping: 109 + 5 = 114.
	EXPECT_EQ(A.getCoordinate(), 114);
	A.putFlags(0x14);
	// 0x14 adds the unmapped bit 0x4, and an unmapped read has no coordinate.
	EXPECT_EQ(A.getCoordinate(), -1);

	s.cigar = "2H3M2I4D1N2=1X3S1H";
	s.seq = std::string(11, 'A');
	s.qual = std::string(11, 'I');
	BamAlignment B = buildRecord(s);
	// M, I, =, X and S use up read bases: 3 + 2 + 2 + 1 + 3 = 11. Hard clips do not, since those
	// bases are not stored.
	EXPECT_EQ(BamAlignmentDecoderBase::getLseqByCigar(B.D()), 11u);
	// M, D, N, = and X use up reference bases: 3 + 4 + 1 + 2 + 1 = 11. That both sums are 11 is a
	// coincidence of this CIGAR.
	EXPECT_EQ(B.getReferenceLength(), 11u);
	EXPECT_EQ(BamAlignmentDecoderBase::getFrontClipping(B.D()), 2u);
	// Hard and soft clips are added together: 3 + 1 = 4 at the back, and 2 at the front.
	EXPECT_EQ(BamAlignmentDecoderBase::getBackClipping(B.D()), 4u);
}

TEST(BamAlignment, Score)
{
	RecordSpec s;
	s.seq = "ACGT";
	s.qual = std::string() + char(33 + 14) + char(33 + 15) + char(33 + 40) + char(33 + 0);
	s.cigar = "4M";
	// Qualities below 15 do not count, so 14 and 0 drop out and 15 + 40 = 55 remains.
	EXPECT_EQ(buildRecord(s).getScore(), 55u);
	s.qual = "";
	// Without qualities each base is stored as 255, which passes the threshold and is summed like
	// any other value.
	EXPECT_EQ(buildRecord(s).getScore(), 4u * 255u);
}

TEST(BamAlignment, DecodeReadKeepsExtraElements)
{
	BamAlignment const A = buildRecord();
	tarvic::autoarray::AutoArray<char> small(2);
	// An array that is too small grows to the five bases. A larger one keeps its size and its
	// tail, so callers must use the returned length, not size().
	EXPECT_EQ(A.decodeRead(small), 5u);
	EXPECT_EQ(small.size(), 5u);
	tarvic::autoarray::AutoArray<char> big(8);
	for (uint64_t i = 0; i < big.size(); ++i)
		big[i] = 'x';
	EXPECT_EQ(A.decodeRead(big), 5u);
	EXPECT_EQ(std::string(big.begin(), big.end()), "ACGTNxxx");
	tarvic::autoarray::AutoArray<char> q;
	EXPECT_EQ(A.decodeQual(q), 5u);
	EXPECT_EQ(std::string(q.begin(), q.end()), "IIIII");
}

TEST(BamAlignment, AuxLookupAndLengths)
{
	BamAlignment A = buildRecord();
	A.putAuxString("RG", "grp1");
	A.putAuxNumber("NM", 'i', -3);
	A.putAuxNumber("XC", 'C', 200);
	A.putAuxNumberArray("XB", {1, 2, 3});
	ASSERT_TRUE(A.valid().validity == validity_ok);
	EXPECT_STREQ(A.getReadGroup(), "grp1");
	EXPECT_STREQ(A.getAuxString("RG"), "grp1");
	// NM is present but holds a number, so asking for it as a string gives null just as an absent
	// tag would.
	EXPECT_EQ(A.getAuxString("NM"), nullptr);
	uint8_t const * nm = A.getAux("NM");
	ASSERT_NE(nm, nullptr);
	// Two tag bytes, one type byte and four value bytes.
	EXPECT_EQ(BamAlignmentDecoderBase::getAuxLength(nm), 7u);
	// The value starts after the tag and type, at offset 3, and comes back unsigned, so the cast
	// is needed to see -3.
	EXPECT_EQ(static_cast<int32_t>(BamAlignmentDecoderBase::getLEInteger(nm + 3, 4)), -3);
	uint8_t const * xb = A.getAux("XB");
	ASSERT_NE(xb, nullptr);
	// Tag 2, array type 1, element type 1, count 4 and three one-byte elements make 11.
	EXPECT_EQ(BamAlignmentDecoderBase::getAuxLength(xb), 11u);
	EXPECT_EQ(A.getAux("ZZ"), nullptr);

	// presence and the value as text, on the record and on its bytes
	struct Case { std::string tag; bool has; std::string text; };
	Case const cases[] = {
		{ "RG", true, "grp1" }, { "NM", true, "-3" }, { "XC", true, "200" }, { "XB", true, "C,1,2,3" }, { "ZZ", false, "" },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.tag);
		EXPECT_EQ(A.hasAux(c.tag), c.has);
		EXPECT_EQ(A.getAuxAsString(c.tag), c.text);
		EXPECT_EQ(BamAlignmentDecoderBase::getAuxAsString(A.D(), A.recordLength, c.tag.c_str()), c.text);
	}
	EXPECT_FALSE(buildRecord().hasAux("RG"));

	// unknown type
	BamAlignment B = buildRecord();
	appendRaw(B, {'X', 'X', 'q', 0});
	try
	{
		// Looking for YY has to step over the XX field, and that needs the length of its unknown
		// type q, so the lookup throws instead of returning null.
		B.getAux("YY");
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_EQ(std::string(ex.what()), "Unable to handle type q(113) in BamAlignmentDecoderBase::getAuxLength()\n");
	}
}

TEST(BamAlignment, GetAuxStopsAtZeroByteFilterDoesNot)
{
	BamAlignment A = buildRecord();
	uint64_t const base = A.recordLength;
	// a zero byte pair in front of a field: getAux stops, filterOutAux walks on
	appendRaw(A, {0, 0, 'c', 1, 'X', 'Y', 'c', 5});
	EXPECT_EQ(A.getAux("XY"), nullptr);
	BamAuxFilterVector F;
	F.set("XY");
	A.filterOutAux(F);
	// The zero-tagged field takes 4 bytes and is kept, while the 4 bytes of XY behind it are
	// removed.
	EXPECT_EQ(A.recordLength, base + 4);
}

TEST(BamAlignment, FilterOutAuxKeepsOrder)
{
	BamAlignment A = buildRecord();
	uint64_t const base = A.recordLength;
	A.putAuxNumber("AA", 'c', 1);
	A.putAuxString("BB", "text");
	A.putAuxNumber("CC", 'S', 7);
	A.putAuxString("DD", "x");
	BamAuxFilterVector F;
	F.set('B', 'B');
	F.set(std::string("DD"));
	EXPECT_TRUE(F('B', 'B'));
	EXPECT_FALSE(F('A', 'A'));
	A.filterOutAux(F);
	// AA is left with 2 + 1 + 1 = 4 bytes and CC with 2 + 1 + 2 = 5.
	EXPECT_EQ(A.recordLength, base + 4 + 5);
	EXPECT_NE(A.getAux("AA"), nullptr);
	EXPECT_NE(A.getAux("CC"), nullptr);
	EXPECT_EQ(A.getAux("BB"), nullptr);
	EXPECT_EQ(A.getAux("DD"), nullptr);
	EXPECT_EQ(A.valid().validity, validity_ok);
	// A tag has exactly two characters, so a longer string is refused and not cut short.
	EXPECT_THROW(F.set(std::string("ABC")), tarvic::exception::TarvicException);
}

TEST(BamAlignment, RankTag)
{
	BamAlignment A = buildRecord();
	// -1 stands for a record without a usable rank.
	EXPECT_EQ(A.getRank(), -1);
	A.putRank("ZR", 0x0102030405060708ull);
	EXPECT_EQ(A.getRank(), 0x0102030405060708ll);
	uint8_t const * zr = A.getAux("ZR");
	ASSERT_NE(zr, nullptr);
	// The value follows 8 bytes of tag, types and count, with the most significant byte first,
	// unlike the little-endian numbers in the rest of the record.
	EXPECT_EQ(zr[8], 1);
	EXPECT_EQ(zr[15], 8);
	// a second putRank replaces the field
	uint64_t const len = A.recordLength;
	A.putRank("ZR", 5);
	// Both ranks take the same 16 bytes, so an unchanged length shows that no second field was
	// appended.
	EXPECT_EQ(A.recordLength, len);
	EXPECT_EQ(A.getRank(), 5);

	// Near misses of the rank layout. A rank is accepted just as a byte array of exactly eight
	// elements; anything else must read as absent.
	struct Case { char const * what; std::vector<uint8_t> raw; };
	std::vector<Case> const cases = {
		{"7 elements", {'Z', 'R', 'B', 'C', 7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}},
		{"9 elements", {'Z', 'R', 'B', 'C', 9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
		{"subtype S", {'Z', 'R', 'B', 'S', 8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}},
		{"type Z", {'Z', 'R', 'Z', '1', '2', 0}},
	};
	for (auto const & c : cases)
	{
		BamAlignment B = buildRecord();
		appendRaw(B, c.raw);
		EXPECT_EQ(B.getRank(), -1) << c.what;
	}
}

// the rank field written in place has the bytes of the encoder's field, wherever the old field
// was and whether or not the array had room
TEST(BamAlignment, RankTagBytesMatchTheEncoder)
{
	// The bytes before and after let an old rank field stand first or last among the auxiliary
	// fields.
	struct Case { char const * what; std::vector<uint8_t> before; std::vector<uint8_t> after; };
	std::vector<uint8_t> const xa = {'X', 'A', 'i', 7, 0, 0, 0};
	std::vector<uint8_t> const oldzr = {'Z', 'R', 'B', 'C', 8, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9};
	std::vector<Case> const cases = {
		{"no aux", {}, {}},
		{"other field", xa, {}},
		{"old rank first", oldzr, xa},
		{"old rank last", xa, oldzr},
	};
	for (auto const & c : cases)
		for (uint64_t const rank : {0ull, 5ull, 0x0102030405060708ull, ~0ull})
		{
			BamAlignment A = buildRecord();
			appendRaw(A, c.before);
			appendRaw(A, c.after);
			// an array with no room left, as a reader leaves it
			BamAlignment tight = orvanetest::fromBytes(orvanetest::bytes(A));

			BamAlignment want = orvanetest::fromBytes(orvanetest::bytes(A));
			// The expected record is made the slow way: remove an old field, then append a new one
			// with the encoder. The rank therefore always ends up last, even if the old one came
			// first.
			want.removeAuxTag("ZR");
			{
				BamAlignment::buffer_type buffer(want.data, want.recordLength);
				BamAlignmentEncoderBase::putRank(buffer, "ZR", rank);
				// swapBuffer hands the grown storage back to the record and returns the new
				// length, which must be stored or the added field would lie beyond the record's
				// end.
				want.recordLength = buffer.swapBuffer(want.data);
			}

			A.putRank("ZR", rank);
			tight.putRank("ZR", rank);
			EXPECT_EQ(orvanetest::bytes(A), orvanetest::bytes(want)) << c.what;
			EXPECT_EQ(orvanetest::bytes(tight), orvanetest::bytes(want)) << c.what;
			// For the rank ~0 this value is -1, the same as for a missing field, so in that case
			// the byte comparison above is the check that counts.
			EXPECT_EQ(tight.getRank(), static_cast<int64_t>(rank)) << c.what;
			EXPECT_EQ(tight.valid().validity, validity_ok) << c.what;
		}
}

TEST(BamAlignment, FlagNames)
{
	EXPECT_EQ(BamAlignmentDecoderBase::flagToString(0x1), "TARVIC_ALNIO_FPAIRED");
	EXPECT_EQ(BamAlignmentDecoderBase::flagToString(0x800), "TARVIC_ALNIO_FSUPPLEMENTARY");
	// flagToString names a single bit; a combination such as 0x3 gets the placeholder, as does a
	// bit without a name.
	EXPECT_EQ(BamAlignmentDecoderBase::flagToString(0x3), "TARVIC_ALNIO_F?");
	EXPECT_EQ(BamAlignmentDecoderBase::flagToString(0x8000), "TARVIC_ALNIO_F?");
	EXPECT_EQ(BamAlignmentDecoderBase::flagsToString(0x41), "TARVIC_ALNIO_FPAIRED;TARVIC_ALNIO_FREAD1");
	EXPECT_EQ(BamAlignmentDecoderBase::flagsToString(0x800), "");
	EXPECT_EQ(BamAlignmentDecoderBase::flagsToString(0), "");
	EXPECT_EQ(BamAlignmentDecoderBase::flagsToString(0x400), "TARVIC_ALNIO_FDUP");
}

TEST(BamAlignment, CopiesSwapAndSerialise)
{
	BamAlignment A = buildRecord();
	std::shared_ptr<BamAlignment> C = A.sclone();
	EXPECT_EQ(orvanetest::bytes(*C), orvanetest::bytes(A));
	// The clone must own its storage, or changing one record would change the other.
	EXPECT_NE(C->data.begin(), A.data.begin());

	RecordSpec s;
	s.name = "other";
	BamAlignment B = buildRecord(s);
	BamAlignment D;
	D.copyFrom(B);
	EXPECT_EQ(orvanetest::bytes(D), orvanetest::bytes(B));
	// The array now is larger than the record, so everything must go by recordLength.
	D.copyFrom(A); // smaller: storage kept
	EXPECT_EQ(orvanetest::bytes(D), orvanetest::bytes(A));

	A.swap(B);
	EXPECT_STREQ(A.getName(), "other");
	EXPECT_STREQ(B.getName(), "r1");

	BamAlignment E;
	E = std::move(A);
	EXPECT_STREQ(E.getName(), "other");
	// The moved-from record must report length 0, so it does not claim bytes it has given away.
	EXPECT_EQ(A.recordLength, 0u);

	// serialise then read back through the checking constructor
	std::ostringstream out;
	E.serialise(out);
	std::string const ser = out.str();
	// The stream form puts a 4-byte length in front of the record.
	ASSERT_EQ(ser.size(), E.recordLength + 4);
	std::istringstream in(ser);
	BamAlignment F(in);
	EXPECT_EQ(orvanetest::bytes(F), orvanetest::bytes(E));

	// The length field is complete here and the block behind it is one byte short, so the error
	// names the block size. The stream of 2 bytes further down fails inside the length field
	// itself.
	std::istringstream cut(ser.substr(0, ser.size() - 1));
	try
	{
		BamAlignment G(cut);
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_EQ(std::string(ex.what()), "Failed to read block of size " + std::to_string(E.recordLength) + "\n");
	}
	std::istringstream shortlen(ser.substr(0, 2));
	EXPECT_THROW(BamAlignment H(shortlen), tarvic::exception::TarvicException);

	// a stored record that fails the check
	std::string bad = ser;
	// Behind 4 length bytes and 32 fixed bytes comes the first character of the name, where @ is
	// not allowed.
	bad[4 + 32] = '@';
	std::istringstream badin(bad);
	try
	{
		BamAlignment I(badin);
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		// Searching backwards from position 0 can match at the start only, so this tests for a
		// prefix.
		EXPECT_EQ(std::string(ex.what()).rfind("Invalid alignment: ", 0), 0u);
	}
}

TEST(BamAlignment, WrappedAccess)
{
	BamAlignment A = buildRecord();
	// place the record at offset 60 of a 64-byte ring so it wraps
	std::vector<uint8_t> ring(64, 0);
	// Bytes 0 to 3 go to ring positions 60 to 63 and byte 4 continues at 0. Just the 32 fixed
	// bytes are copied, which is all that the wrapped getters tested here read.
	for (uint64_t i = 0; i < 32; ++i)
		ring[(60 + i) & 63] = A.data[i];
	EXPECT_EQ(BamAlignmentDecoderBase::getBinMQNLWrapped(ring.data(), 64, 60), BamAlignmentDecoderBase::getBinMQNL(A.D()));
	EXPECT_EQ(BamAlignmentDecoderBase::getFlagNCWrapped(ring.data(), 64, 60), BamAlignmentDecoderBase::getFlagNC(A.D()));
	EXPECT_EQ(BamAlignmentDecoderBase::getLReadNameWrapped(ring.data(), 64, 60), 3u);
	EXPECT_EQ(BamAlignmentDecoderBase::getFlagsWrapped(ring.data(), 64, 60), 0u);
	// The name follows the 32 fixed bytes: (60 + 32) mod 64 = 28.
	EXPECT_EQ(BamAlignmentDecoderBase::getReadNameOffset(64, 60), 28u);
}

TEST(BamAlignment, ReferenceIntervalAndNameHash)
{
	RecordSpec s;
	s.pos = 99;
	s.cigar = "3S7M";
	s.seq = std::string(10, 'A');
	s.qual = std::string(10, 'I');
	BamAlignment A = buildRecord(s);
	EXPECT_EQ(A.getReferenceInterval().from, 99);
	// The interval is zero-based and includes its end: 99 + 7 - 1 = 105. The three clipped bases
	// do not move its start.
	EXPECT_EQ(A.getReferenceInterval().to, 105);
	s.cigar = "10S";
	// A read that is clipped throughout covers no reference base, so its interval is empty
	// although it is flagged as mapped.
	EXPECT_TRUE(buildRecord(s).getReferenceInterval().isEmpty());
	s.cigar = "10M";
	s.flags = 4;
	// The unmapped flag wins over the CIGAR, which alone would cover ten bases.
	EXPECT_TRUE(buildRecord(s).getReferenceInterval().isEmpty());

	// the name hash covers the name only
	RecordSpec t;
	t.pos = 5000;
	t.flags = 0x10;
	EXPECT_EQ(A.hash32(), buildRecord(t).hash32());
	t.name = "r2";
	EXPECT_NE(A.hash32(), buildRecord(t).hash32());
	// The hash runs over the two name characters without the terminating zero. Pinning the seed
	// here makes a change of the hash values show up.
	EXPECT_EQ(A.hash32(), tarvic::hashing::EvaHash::hash("r1", 2, 0xb979379e));
}
