#include <tarvic/alnio/ReadEnds.hpp>
#include <tarvic/lz/SnappyInputStream.hpp>
#include <tarvic/lz/SnappyOutputStream.hpp>
#include "RecordBuilder.hpp"
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <vector>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::ReadEnds;
using tarvic::alnio::ReadEndsBase;
using orvanetest::RecordSpec;
using orvanetest::buildRecord;

namespace
{
	// read groups "rgA" (library 0) and "rgB" (library 1); no read group gives library 2
	struct FakeHeader
	{
		int64_t getReadGroupId(char const * name) const
		{
			if (!name) return -1;
			if (std::string(name) == "rgA") return 0;
			if (std::string(name) == "rgB") return 1;
			return -1;
		}
		int64_t getLibraryId(int64_t const rg) const { return rg < 0 ? 2 : rg; }
	};

	BamAlignment make(RecordSpec const & s, int64_t const rank = -1, char const * rg = nullptr)
	{
		BamAlignment A = buildRecord(s);
		if (rg)
			A.putAuxString("RG", rg);
		if (rank >= 0)
			A.putRank("ZR", static_cast<uint64_t>(rank));
		return A;
	}

	RecordSpec spec(std::string const & name, int32_t const refid, int32_t const pos, uint32_t const flags, std::string const & cigar)
	{
		RecordSpec s;
		s.name = name;
		s.refid = refid;
		s.pos = pos;
		s.flags = flags;
		s.cigar = cigar;
		uint64_t len = 0;
		for (auto const & P : orvanetest::parseCigar(cigar))
			if (P.first == 0 || P.first == 1 || P.first == 4 || P.first >= 7)
				len += P.second;
		s.seq = std::string(len, 'A');
		s.qual = std::string(len, 'I'); // 40 each
		return s;
	}

	template<typename record_type>
	std::string compact(record_type const & R)
	{
		std::ostringstream out;
		R.put(out);
		return out.str();
	}

	ReadEnds roundTrip(ReadEnds const & R)
	{
		std::ostringstream out;
		R.put(out);
		std::istringstream in(out.str());
		ReadEnds S;
		S.get(in);
		EXPECT_EQ(in.peek(), EOF);
		return S;
	}
}

TEST(ReadEnds, SignedCode)
{
	struct Case { int64_t n; uint32_t code; };
	// zigzag up to 2^29 either way, then n + 2^29 + 1 up to 2^32 - 2^29 - 2
	Case const cases[] = { { 0, 0 }, { 1, 2 }, { -1, 3 }, { 2, 4 }, { -2, 5 }, { 536870912, 1073741824u }, { -536870912, 1073741825u },
		{ 536870913, 1073741826u }, { 2147483647, 2684354560u }, { 3758096382ll, 4294967295u } };
	for (auto const & C : cases)
	{
		EXPECT_EQ(ReadEndsBase::signedEncode(C.n), C.code) << C.n;
		EXPECT_EQ(ReadEndsBase::signedDecode(C.code), C.n) << C.n;
	}
	try
	{
		ReadEndsBase::signedEncode(-536870913);
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & e)
	{
		EXPECT_STREQ(e.what(), "[E] unable to encode -536870913 in ReadEndsBase::signedEncode\n");
	}
	EXPECT_THROW(ReadEndsBase::signedEncode(3758096383ll), tarvic::exception::TarvicException);
}

TEST(ReadEnds, ReadNameTileParse)
{
	struct Case { std::string name; bool valid; uint16_t tile; uint32_t x, y; };
	Case const cases[] = {
		{ "M1:7:FC:3:1101:15589:1331", true, 1102, 15589, 1331 },
		{ "1101:15589:1331", true, 1102, 15589, 1331 },
		{ "::", true, 1, 0, 0 },
		{ "RUN1101:5:9", false, 0, 0, 0 },
		{ "a:b", false, 0, 0, 0 },
		{ "nocolon", false, 0, 0, 0 },
		{ "x:1:2", false, 0, 0, 0 },
		{ "A:B:12:x:3", false, 0, 0, 0 },
		{ "A:B:12:3x:3", false, 0, 0, 0 },
		{ "A:65535:1:2", true, 0, 1, 2 },
		{ "A:65536:1:2", true, 1, 1, 2 },
		{ "A:B:7::", true, 8, 0, 0 },
		{ "A:B:7:4294967297:5", true, 8, 1, 5 },
	};
	for (auto const & C : cases)
	{
		char const * b = C.name.data();
		char const * e = b + C.name.size();
		EXPECT_EQ(ReadEndsBase::parseReadNameValid(b, e), C.valid) << C.name;
		// through a fragment record: invalid names leave the optical fields at 0
		RecordSpec s = spec(C.name, 0, 10, 0, "5M");
		BamAlignment const A = make(s);
		ReadEnds const R(A, FakeHeader());
		EXPECT_EQ(R.getTile(), C.tile) << C.name;
		EXPECT_EQ(R.getX(), C.x) << C.name;
		EXPECT_EQ(R.getY(), C.y) << C.name;
	}
}

TEST(ReadEnds, FragmentFields)
{
	struct Case { uint32_t flags; std::string cigar; int32_t coord; int32_t orientation; uint32_t read2seq; };
	Case const cases[] = {
		// forward 3S10M5S at pos 99: unclipped start 97 (1-based), stored plus 1
		{ 0x0, "3S10M5S", 98, 0, 0 },
		{ 0x10, "3S10M5S", 115, 1, 0 },
		{ 0x10, "10M", 110, 1, 0 },
		// paired, mate mapped on reference 3: paired record with read2Coordinate 0
		{ 0x1 | 0x20, "10M", 101, 0, 4 },
		// paired, mate unmapped: not paired
		{ 0x1 | 0x8, "10M", 101, 0, 0 },
		// clipping before the reference start
		{ 0x0, "150S10M", -49, 0, 0 },
	};
	for (auto const & C : cases)
	{
		RecordSpec s = spec("r", 1, 99, C.flags, C.cigar);
		s.nextrefid = 3;
		s.nextpos = 500;
		BamAlignment const A = make(s, 77, "rgB");
		ReadEnds const R(A, FakeHeader(), false, 9);
		SCOPED_TRACE(C.cigar + " flags " + std::to_string(C.flags));
		EXPECT_EQ(R.getRead1Sequence(), 2u);
		EXPECT_EQ(R.getRead1Coordinate(), C.coord);
		EXPECT_EQ(R.getOrientation(), C.orientation);
		EXPECT_EQ(R.getRead2Sequence(), C.read2seq);
		EXPECT_EQ(R.isPaired(), C.read2seq != 0);
		EXPECT_EQ(R.getRead2Coordinate(), 0);
		EXPECT_EQ(R.getRead1IndexInFile(), 77u);
		EXPECT_EQ(R.getScore(), 40u * s.seq.size());
		EXPECT_EQ(R.getReadGroup(), 2u);
		EXPECT_EQ(R.getLibraryId(), 1u);
		EXPECT_EQ(R.getTagId(), 9u);
		EXPECT_EQ(R.getNumAlignments(), 0u);
	}
	// unmapped alignment object: position -1, code 0; no rank tag: all ones; no read group
	BamAlignment const U = make(spec("u", -1, -1, 0x4, "5M"));
	ReadEnds const R(U, FakeHeader());
	EXPECT_EQ(R.read1Coordinate, 0u);
	EXPECT_EQ(R.getRead1Sequence(), 0u);
	EXPECT_EQ(R.getRead1IndexInFile(), ~static_cast<uint64_t>(0));
	EXPECT_EQ(R.getReadGroup(), 0u);
	EXPECT_EQ(R.getLibraryId(), 2u);
}

TEST(ReadEnds, PairOrientationAndCoordinates)
{
	// end 1: 2S20M3S at 0-based pos 99: unclipped start 98, unclipped end 122 (1-based)
	// end 2: 4S30M6S at 0-based pos 299: unclipped start 296, unclipped end 335
	// positions are stored plus 1
	struct Case { char const * what; uint32_t flags1, flags2; int32_t orientation; int32_t coord1, coord2; };
	uint32_t const P = 0x1, REV = 0x10, MREV = 0x20, FIRST = 0x40, SECOND = 0x80;
	Case const cases[] = {
		{ "FR", P | FIRST | MREV, P | SECOND | REV, 3, 99, 336 },
		{ "RF", P | FIRST | REV, P | SECOND | MREV, 4, 123, 297 },
		// same strand, forward: read2Coordinate from the unclipped end of end 2
		{ "FF first", P | FIRST, P | SECOND, 2, 99, 336 },
		{ "FF second", P | SECOND, P | FIRST, 5, 99, 336 },
		// same strand, reverse: read1Coordinate from the unclipped start of end 1
		{ "RR first", P | FIRST | REV | MREV, P | SECOND | REV | MREV, 5, 99, 336 },
		{ "RR second", P | SECOND | REV | MREV, P | FIRST | REV | MREV, 2, 99, 336 },
	};
	for (auto const & C : cases)
	{
		RecordSpec s1 = spec("M1:7:FC:3:1101:15589:1331", 0, 99, C.flags1, "2S20M3S");
		RecordSpec s2 = spec("M1:7:FC:3:1101:15589:1331", 0, 299, C.flags2, "4S30M6S");
		s1.nextrefid = 0; s1.nextpos = 299;
		s2.nextrefid = 0; s2.nextpos = 99;
		BamAlignment const A1 = make(s1, 5, "rgA");
		BamAlignment const A2 = make(s2, 6, "rgA");
		ReadEnds const R(A1, A2, FakeHeader(), true, 3);
		SCOPED_TRACE(C.what);
		EXPECT_EQ(R.getOrientation(), C.orientation);
		EXPECT_EQ(R.getRead1Coordinate(), C.coord1);
		EXPECT_EQ(R.getRead2Coordinate(), C.coord2);
		EXPECT_EQ(R.getRead1Sequence(), 1u);
		EXPECT_EQ(R.getRead2Sequence(), 1u);
		EXPECT_EQ(R.getRead1IndexInFile(), 5u);
		EXPECT_EQ(R.getRead2IndexInFile(), 6u);
		EXPECT_EQ(R.getScore(), 40u * (25 + 40));
		EXPECT_EQ(R.getTile(), 1102u);
		EXPECT_EQ(R.getNumAlignments(), 2u);
		// the raw-record form gives the same record
		ReadEndsBase B;
		ReadEndsBase::fillFragPair(A1.data.begin(), A1.recordLength, A2.data.begin(), A2.recordLength, FakeHeader(), B, 3);
		EXPECT_EQ(compact(B), compact(static_cast<ReadEndsBase const &>(R)));
	}
}

TEST(ReadEnds, MateOrder)
{
	struct Case { int32_t ref1, pos1; uint32_t flags1; int32_t ref2, pos2; uint32_t flags2; bool ok; };
	Case const cases[] = {
		{ 0, 100, 0, 1, 5, 0, true },
		{ 1, 5, 0, 0, 100, 0, false },
		{ 0, 100, 0, 0, 100, 0, true },
		{ 0, 100, 0, 0, 99, 0, false },
		// reverse 10M at 91: 5' end 100, equal to the forward mate's 100
		{ 0, 99, 0, 0, 90, 0x10, true },
		{ 0, 90, 0x10, 0, 99, 0, true },
	};
	for (auto const & C : cases)
	{
		BamAlignment const A = make(spec("a", C.ref1, C.pos1, C.flags1, "10M"));
		BamAlignment const B = make(spec("b", C.ref2, C.pos2, C.flags2, "10M"));
		EXPECT_EQ(ReadEndsBase::orderOK(A, B), C.ok) << C.ref1 << ":" << C.pos1 << " " << C.ref2 << ":" << C.pos2;
	}
}

TEST(ReadEnds, CompactFormRoundTripAndCopies)
{
	BamAlignment const A1 = make(spec("1:2:3", 2, 10, 0x1 | 0x40 | 0x20, "5M"), 1, "rgA");
	BamAlignment const A2 = make(spec("1:2:3", 2, 50, 0x1 | 0x80 | 0x10, "5M"), 2, "rgA");
	for (int copies = 0; copies < 3; ++copies)
	{
		ReadEnds R(A1, A2, FakeHeader(), copies > 0, 1ull << 40);
		if (copies == 1)
			R.q.reset();
		ReadEnds const S = roundTrip(R);
		EXPECT_TRUE(S == R);
		EXPECT_EQ(compact(S), compact(R));
		EXPECT_EQ(S.getScore(), R.getScore());
		EXPECT_EQ(S.getReadGroup(), R.getReadGroup());
		EXPECT_EQ(S.getTile(), R.getTile());
		EXPECT_EQ(S.getX(), R.getX());
		EXPECT_EQ(S.getY(), R.getY());
		EXPECT_EQ(S.getNumAlignments(), static_cast<uint64_t>(copies));
		if (copies >= 1)
		{
			EXPECT_EQ(orvanetest::bytes(*S.p), orvanetest::bytes(A1));
		}
		if (copies == 2)
		{
			EXPECT_EQ(orvanetest::bytes(*S.q), orvanetest::bytes(A2));
		}
	}
	// the shortest compact read end
	EXPECT_EQ(compact(ReadEnds()).size(), 56u);
}

TEST(ReadEnds, CutOrInvalidCopiesFail)
{
	BamAlignment const A = make(spec("r", 0, 10, 0, "5M"), 1);
	ReadEnds const R(A, FakeHeader(), true);
	std::ostringstream out;
	R.put(out);
	std::string const s = out.str();
	uint64_t const len = A.recordLength;
	{
		std::istringstream in(s.substr(0, s.size() - 3));
		ReadEnds S;
		try { S.get(in); FAIL(); }
		catch (tarvic::exception::TarvicException const & e)
		{
			EXPECT_EQ(std::string(e.what()), "Failed to read block of size " + std::to_string(len) + "\n");
		}
	}
	{
		// a copy whose name is not terminated
		std::string t = s;
		uint64_t const recstart = s.size() - len;
		t[recstart + 32 + 1] = 'x';
		std::istringstream in(t);
		ReadEnds S;
		EXPECT_THROW(S.get(in), tarvic::exception::TarvicException);
		EXPECT_EQ(S.getNumAlignments(), 0u);
	}
	{
		std::istringstream in(s.substr(0, 20));
		ReadEnds S;
		EXPECT_THROW(S.get(in), tarvic::exception::TarvicException);
	}
}

TEST(ReadEnds, CompactFormsOrderLikeRecords)
{
	// library ids 127 and 128 have one- and two-byte codes
	ReadEndsBase a, b;
	a.libraryId = 127;
	b.libraryId = 128;
	a.tagId = ~0ull;
	EXPECT_TRUE(b > a);
	EXPECT_LT(compact(a), compact(b));

	std::mt19937_64 rng(3);
	auto pick = [&](std::vector<uint64_t> const & V) { return V[rng() % V.size()]; };
	std::vector<uint64_t> const small = { 0, 1, 127, 128, 2047, 2048, 65535 };
	std::vector<uint64_t> const wide = { 0, 1, 127, 128, 65535, 65536, 0xFFFFFFFFull, 1ull << 40, ~0ull };
	std::vector<ReadEndsBase> V;
	for (int i = 0; i < 200; ++i)
	{
		ReadEndsBase R;
		R.libraryId = static_cast<uint16_t>(pick(small));
		R.tagId = pick(wide);
		R.read1Sequence = static_cast<uint32_t>(pick(wide) & 0x7FFFFFFF);
		R.read1Coordinate = static_cast<uint32_t>(pick(wide));
		R.orientation = static_cast<int32_t>(rng() % 6);
		R.read2Sequence = static_cast<uint32_t>(pick(small));
		R.read2Coordinate = static_cast<uint32_t>(pick(wide));
		R.read1IndexInFile = pick(wide);
		R.read2IndexInFile = pick(wide);
		R.score = static_cast<uint32_t>(pick(small));
		V.push_back(R);
	}
	for (auto const & x : V)
		for (auto const & y : V)
		{
			if (x == y)
				continue;
			EXPECT_EQ(x > y, compact(x) > compact(y)) << x << " " << y;
		}
}

TEST(ReadEnds, FixedWidthForm)
{
	ReadEndsBase R;
	R.libraryId = 0x0102;
	R.tagId = 0x0304050607080910ull;
	R.read1Sequence = 5;
	R.read1Coordinate = 6;
	R.orientation = 4;
	R.read2Sequence = 7;
	R.read2Coordinate = 8;
	R.read1IndexInFile = 9;
	R.read2IndexInFile = 10;
	R.score = 11;
	std::ostringstream out;
	R.serialise(out);
	std::string const s = out.str();
	ASSERT_EQ(s.size(), ReadEndsBase::getSerialisedObjectSize());
	EXPECT_EQ(s.substr(0, 3), std::string("\x01\x02\x03", 3));
	EXPECT_EQ(static_cast<int>(s[18]), 4);
	ReadEndsBase S;
	S.score = 99;
	S.tile = 5;
	std::istringstream in(s);
	S.deserialise(in);
	EXPECT_TRUE(S == R);
	EXPECT_EQ(S.score, 99u);
	EXPECT_EQ(S.tile, 5u);
}

namespace
{
	std::string snappyBytes(std::string const & data, uint64_t const blockSize)
	{
		std::ostringstream out;
		{
			tarvic::lz::SnappyOutputStream<std::ostream> S(out, blockSize);
			S.write(data.data(), data.size());
			S.flush();
		}
		return out.str();
	}
}

// Read ends read from a snappy stream are decoded in place while the block holds them whole and
// byte by byte across block ends; both give the records written, whatever the block size.
TEST(ReadEnds, SnappyReadInPlaceAndAcrossBlocks)
{
	BamAlignment const A = make(spec("x:1:2:3:4", 0, 10, 0, "5M"), 7);
	std::mt19937_64 rng(3);
	std::vector<ReadEnds> V;
	std::string data;
	for (int i = 0; i < 300; ++i)
	{
		ReadEnds R;
		// values of every code length
		auto pick = [&rng](uint32_t const max) { return static_cast<uint32_t>(rng() % (uint64_t(max) + 1) >> (rng() % 32)); };
		R.libraryId = static_cast<uint16_t>(pick(0xFFFF));
		R.tagId = rng();
		R.read1Sequence = pick(0x7FFFFFFF);
		R.read1Coordinate = static_cast<uint32_t>(rng());
		R.orientation = static_cast<int32_t>(rng() % 6);
		R.read2Sequence = pick(0x7FFFFFFF);
		R.read2Coordinate = static_cast<uint32_t>(rng());
		R.read1IndexInFile = rng();
		R.read2IndexInFile = rng();
		R.score = pick(0x7FFFFFFF);
		R.readGroup = static_cast<uint16_t>(pick(0xFFFF));
		R.tile = static_cast<uint16_t>(pick(0xFFFF));
		R.x = static_cast<uint32_t>(rng());
		R.y = static_cast<uint32_t>(rng());
		if (i % 7 == 0)
			R.p = A.sclone();
		if (i % 21 == 0)
			R.q = A.sclone();
		data += compact(R);
		V.push_back(R);
	}
	for (uint64_t const blockSize : { 1ull, 50ull, 86ull, 87ull, 1000ull, 1ull << 20 })
	{
		SCOPED_TRACE(blockSize);
		std::istringstream in(snappyBytes(data, blockSize));
		tarvic::lz::SnappyInputStream S(in);
		for (auto const & R : V)
		{
			ReadEnds G;
			G.get(S);
			ASSERT_EQ(compact(G), compact(R));
		}
		EXPECT_EQ(S.get(), -1);
	}
}

// Damaged data read in place fails as it does byte by byte and never reads past the block.
TEST(ReadEnds, SnappyReadOfDamagedData)
{
	auto messageOf = [](std::string const & data) {
		std::istringstream in(snappyBytes(data, 1 << 20));
		tarvic::lz::SnappyInputStream S(in);
		ReadEnds R;
		R.tile = 17;
		try
		{
			R.get(S);
		}
		catch (tarvic::exception::TarvicException const & e)
		{
			EXPECT_EQ(R.tile, 17u);
			return std::string(e.what());
		}
		return std::string("no error");
	};
	// a continuation byte where a code starts, in the in-place and the byte path
	std::string const good = compact(ReadEnds());
	for (uint64_t const tail : { 0ull, 200ull })
	{
		std::string d = good + std::string(tail, '\0');
		d[0] = '\x80';
		std::string const m = messageOf(d);
		EXPECT_NE(m.find("Invalid lead byte in decodeUTF8Unchecked("), std::string::npos) << m;
		EXPECT_NE(m.find("SnappyInputStream"), std::string::npos) << m;
	}
	// codes of the longest form everywhere, in blocks that just hold them
	for (uint64_t const n : { 85ull, 86ull, 87ull, 90ull })
		EXPECT_NE(messageOf(std::string(n, '\xfc')), "no error") << n;
}

TEST(ReadEnds, OnePassNameParseMatchesTwoStep)
{
	std::vector<std::string> names = {
		"M1:7:FC:3:1101:15589:1331", "1101:15589:1331", "::", ":::", "RUN1101:5:9", "a:b", "nocolon", "",
		"x:1:2", "A:B:12:x:3", "A:B:12:3x:3", "A:65535:1:2", "A:65536:1:2", "A:B:7::", "A:B:7:4294967297:5",
		":1:2", "1:2:", "12:34:56:", "a:99999999999:1:1",
	};
	// short random names over digits, colons and a letter
	std::mt19937 rng(5);
	char const alphabet[] = "0159:a";
	for (unsigned int i = 0; i < 3000; ++i)
	{
		std::string n(rng() % 9, ' ');
		for (auto & c : n)
			c = alphabet[rng() % 6];
		names.push_back(n);
	}
	for (auto const & name : names)
	{
		char const * b = name.data();
		char const * e = b + name.size();
		uint16_t t1 = 7, t2 = 7;
		uint32_t x1 = 8, x2 = 8, y1 = 9, y2 = 9;
		bool const v = ReadEndsBase::parseReadNameValid(b, e);
		if (v)
			ReadEndsBase::parseReadNameTile(b, e, t1, x1, y1);
		EXPECT_EQ(ReadEndsBase::parseReadName(b, e, t2, x2, y2), v) << name;
		EXPECT_EQ(t1, t2) << name;
		EXPECT_EQ(x1, x2) << name;
		EXPECT_EQ(y1, y2) << name;
	}
}

TEST(ReadEnds, ReadInfoBuildsTheSameRecords)
{
	// reads that differ in every fact a read end takes: strand, clipping, mate, reference,
	// read group (its field before or after the rank, of another type, unknown, missing),
	// rank (missing, not 8 bytes), name, qualities
	struct Read { char const * name; int32_t ref, pos; uint32_t flags; char const * cigar; int32_t nextref; int rgmode; int64_t rank; };
	uint32_t const P = 0x1, MU = 0x8, REV = 0x10, MREV = 0x20, FIRST = 0x40, SECOND = 0x80;
	Read const reads[] = {
		{ "M1:7:FC:3:1101:15589:1331", 0, 99, P | FIRST | MREV, "2S20M3S", 0, 0, 5 },
		{ "M1:7:FC:3:1101:15589:1331", 0, 299, P | SECOND | REV, "4S30M6S", 0, 0, 6 },
		{ "q:2:2:3", 1, 10, P | FIRST, "5H10M2S", 1, 1, 10 },
		{ "q:2:2:3", 1, 10, P | SECOND | REV | MREV, "10M5H", 1, 2, 11 },
		{ "nocolons", 2, 0, P | FIRST | MU, "3S10M", -1, 3, -1 },
		{ "r:1:x", 0, 99, 0, "10M", -1, 4, 7 },
		{ "s:9:9:9", 0, 99, P | REV | MREV | SECOND, "3M2D4M1I2M", 2, 5, 1ll << 40 },
		{ "t::", -3, 5, P | FIRST, "10M", -2, 0, 8 },
	};
	std::vector<BamAlignment> A;
	for (auto const & r : reads)
	{
		RecordSpec s = spec(r.name, r.ref, r.pos, r.flags, r.cigar);
		s.nextrefid = r.nextref;
		s.nextpos = 40;
		// mixed qualities, some below 15 (not counted)
		for (std::size_t i = 0; i < s.qual.size(); ++i)
			s.qual[i] = static_cast<char>(33 + (i * 7 + A.size()) % 42);
		BamAlignment B = buildRecord(s);
		switch (r.rgmode)
		{
			case 0: B.putAuxString("RG", "rgA"); break;
			case 1: B.putAuxString("XY", "z"); B.putAuxString("RG", "rgB"); break;
			case 2: B.putAuxNumber("RG", 'i', 3); B.putAuxString("RG", "rgB"); break;
			case 3: break;
			case 4: B.putAuxString("RG", "rgC"); break;
			case 5: B.putAuxNumber("XX", 'i', 1); break;
		}
		if (r.rank >= 0)
			B.putRank("ZR", static_cast<uint64_t>(r.rank));
		if (r.rgmode == 1)
			B.putAuxString("RG", "rgA"); // a second RG field: the first one counts
		if (r.rank < 0)
			B.putAuxNumberArray("ZR", std::vector<uint8_t>(4, 1)); // not a rank
		A.push_back(std::move(B));
	}
	// a read group cache shared by all, looked up in changing order
	ReadEndsBase::ReadGroupCache cache;
	std::vector<ReadEndsBase::ReadInfo> I(A.size());
	auto const text = [](ReadEndsBase const & R)
	{
		std::ostringstream out;
		out << R;
		return out.str();
	};
	for (unsigned int round = 0; round < 2; ++round)
		for (std::size_t i = 0; i < A.size(); ++i)
		{
			std::size_t const k = round ? A.size() - 1 - i : i;
			I[k].set(A[k], FakeHeader(), cache);
			EXPECT_EQ(I[k].libraryId, FakeHeader().getLibraryId(FakeHeader().getReadGroupId(A[k].getReadGroup()))) << k;
			EXPECT_EQ(I[k].rank, A[k].getRank()) << k;
			EXPECT_EQ(I[k].flags, A[k].getFlags()) << k;
		}
	for (std::size_t i = 0; i < A.size(); ++i)
	{
		ReadEnds F1(A[i], FakeHeader(), false, 4);
		ReadEnds F2;
		ReadEndsBase::fillFragInfo(I[i], F2, 4);
		EXPECT_EQ(text(F1), text(F2)) << i;
		EXPECT_EQ(compact(F1), compact(F2)) << i;
		for (std::size_t j = 0; j < A.size(); ++j)
		{
			EXPECT_EQ(ReadEndsBase::orderOK(A[i], A[j]), ReadEndsBase::orderOK(I[i], I[j])) << i << " " << j;
			ReadEnds P1(A[i], A[j], FakeHeader(), false, 6);
			ReadEnds P2;
			ReadEndsBase::fillFragPairInfo(A[i], I[i], A[j], I[j], P2, 6);
			EXPECT_EQ(text(P1), text(P2)) << i << " " << j;
			EXPECT_EQ(compact(P1), compact(P2)) << i << " " << j;
		}
	}
	// an unmapped read: library, rank and flags only
	BamAlignment U = make(spec("u:1:2:3", -1, -1, 0x4 | P, "5M"), 12, "rgB");
	ReadEndsBase::ReadInfo UI;
	UI.set(U, FakeHeader(), cache);
	EXPECT_EQ(UI.libraryId, 1);
	EXPECT_EQ(UI.rank, 12);
	EXPECT_EQ(UI.coordinate, -1);
	EXPECT_EQ(UI.score, 0u);
	EXPECT_EQ(UI.tile, 0u);
}

TEST(ReadEnds, ReadInfoCoordinateOutOfRangeThrowsLikeFill)
{
	// a forward read whose unclipped start does not fit the code (more clipping than the SAM
	// rules allow: three hard clips of 2^28-1)
	RecordSpec s = spec("a", 0, 0, 0x0, "268435455H268435455H268435455H100M");
	BamAlignment const A = make(s, 1, "rgA");
	ReadEndsBase::ReadGroupCache cache;
	ReadEndsBase::ReadInfo I;
	I.set(A, FakeHeader(), cache);
	std::string m1, m2;
	try { ReadEnds R(A, FakeHeader()); } catch (tarvic::exception::TarvicException const & e) { m1 = e.what(); }
	try { ReadEnds R; ReadEndsBase::fillFragInfo(I, R); } catch (tarvic::exception::TarvicException const & e) { m2 = e.what(); }
	EXPECT_FALSE(m1.empty());
	EXPECT_EQ(m1, m2);
}

// The largest position SAM allows (POS 2^31-1) with clips, and hard clips before the reference
// start, give 5' positions (1-based, stored plus 1) beyond the int32 range; every one must be encoded, decoded and
// stored (compact and fixed-width forms) unchanged.
TEST(ReadEnds, ExtremeUnclippedPositions)
{
	int32_t const last = 2147483646; // 0-based form of POS 2^31-1
	struct Case { char const * what; int32_t pos; uint32_t flags; char const * cigar; int64_t coord; };
	Case const cases[] = {
		{ "reverse at the last position, clipped", last, 0x10, "4M10S", int64_t(last) + 4 + 10 + 1 },
		{ "reverse at the last position, long hard clip", last, 0x10, "4M268435455H", int64_t(last) + 4 + 268435455 + 1 },
		{ "forward at the first position, long hard clip", 0, 0x0, "268435455H4M", -268435455 + 2 },
		{ "forward at the last position", last, 0x0, "10S4M", int64_t(last) - 10 + 2 },
	};
	for (auto const & C : cases)
	{
		SCOPED_TRACE(C.what);
		BamAlignment const A = make(spec("r", 0, C.pos, C.flags, C.cigar), 3);
		ReadEnds const R(A, FakeHeader());
		EXPECT_EQ(R.getRead1Coordinate(), C.coord);
		ReadEnds const S = roundTrip(R);
		EXPECT_EQ(S.getRead1Coordinate(), C.coord);
		EXPECT_TRUE(S == R);
		std::ostringstream out;
		R.serialise(out);
		std::istringstream in(out.str());
		ReadEnds T;
		T.deserialise(in);
		EXPECT_EQ(T.getRead1Coordinate(), C.coord);
	}
	// a pair with both ends there
	RecordSpec s1 = spec("p", 0, last - 100, 0x1 | 0x40 | 0x20, "10S4M");
	RecordSpec s2 = spec("p", 0, last, 0x1 | 0x80 | 0x10, "4M10S");
	s1.nextrefid = 0; s1.nextpos = last;
	s2.nextrefid = 0; s2.nextpos = last - 100;
	ReadEnds const P(make(s1, 1), make(s2, 2), FakeHeader());
	EXPECT_EQ(P.getRead1Coordinate(), int64_t(last) - 100 - 10 + 2);
	EXPECT_EQ(P.getRead2Coordinate(), int64_t(last) + 4 + 10 + 1);
	EXPECT_EQ(roundTrip(P).getRead2Coordinate(), P.getRead2Coordinate());
	// distinct codes for distinct positions near the ends of the range
	for (int64_t const n : { int64_t(-536870912), int64_t(-536870911), int64_t(536870912), int64_t(536870913), int64_t(4294967295ll - 536870914) })
		EXPECT_EQ(ReadEndsBase::signedDecode(ReadEndsBase::signedEncode(n)), n) << n;
	EXPECT_NE(ReadEndsBase::signedEncode(536870913), ReadEndsBase::signedEncode(-536870912));
}

// Quality sums of 2^31 or more (one long read, or a pair) saturate instead of failing or wrapping.
TEST(ReadEnds, ScoresSaturate)
{
	uint64_t const n = (uint64_t(1) << 31) / 93 + 1; // qualities of 93: sum above 2^31
	RecordSpec s = spec("r", 0, 10, 0x1 | 0x40 | 0x20, "1M");
	s.cigar = std::to_string(n) + "M";
	s.seq = std::string(n, 'A');
	s.qual = std::string(n, static_cast<char>(93 + 33));
	s.nextrefid = 0;
	s.nextpos = 10;
	BamAlignment const A = make(s, 1);
	RecordSpec s2 = s;
	s2.flags = 0x1 | 0x80 | 0x10;
	BamAlignment const B = make(s2, 2);

	ReadEnds const F(A, FakeHeader());
	EXPECT_EQ(F.getScore(), ReadEndsBase::maxScore);
	EXPECT_EQ(roundTrip(F).getScore(), ReadEndsBase::maxScore);
	ReadEnds const P(A, B, FakeHeader());
	EXPECT_EQ(P.getScore(), ReadEndsBase::maxScore);
	EXPECT_EQ(roundTrip(P).getScore(), ReadEndsBase::maxScore);
	// below the maximum, sums are kept as they are
	BamAlignment const small = make(spec("r", 0, 10, 0x1 | 0x40 | 0x20, "10M"), 3);
	EXPECT_EQ(ReadEnds(small, small, FakeHeader()).getScore(), 800u);
}
