// The raw record decoder on hand-built BGZF files: records split over blocks, length fields split
// over blocks, empty blocks, a header over several blocks; positions checked against the layout
// and against the linear index samtools builds for the same file.
#include "BamFileSupport.hpp"
#include "RawBamSupport.hpp"
#include "../ExceptionMessage.hpp"
#include "../ScratchDirectory.hpp"

#include <tarvic/alnio/BamIndex.hpp>
#include <tarvic/alnio/BamRawDecoder.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace orvanetest;
// The first number is the file offset of a compressed BGZF block, the second an offset into that
// block's uncompressed data.
typedef tarvic::alnio::BamRawDecoder::position_type Pos;

namespace
{
	// n records on reference 0, record i at 16384 * i (one linear-index window each), with
	// names of varying length so that record sizes differ
	struct RawFile
	{
		std::string header;
		std::vector<std::string> records;
		std::vector<uint64_t> offset; // uncompressed offset of each record's length field
		std::string data;

		// Records follow the header without gaps, so offset[0] equals header.size() and
		// recordEnd(i) equals recordStart(i + 1) for each record but the last.
		explicit RawFile(uint64_t const n, std::string const & text = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:100000000\n")
		{
			header = bamHeaderBytes(text, {{"chr1", 100000000}});
			data = header;
			for (uint64_t i = 0; i < n; ++i)
			{
				RecordSpec s;
				s.name = "read" + std::string(i % 7, 'x') + std::to_string(i);
				s.pos = static_cast<int32_t>(16384 * i);
				s.cigar = "20M";
				s.seq = std::string("ACGTACGTACGTACGTACGT");
				s.qual = std::string(20, 'I');
				// Must be taken before the bytes are appended, while data.size() is still the
				// start of this record.
				offset.push_back(data.size());
				records.push_back(recordWithLength(s));
				data += records.back();
			}
		}

		uint64_t recordStart(uint64_t i) const { return offset[i]; }
		uint64_t recordEnd(uint64_t i) const { return offset[i] + records[i].size(); }
	};

	// Calls getPos() until it returns a null data pointer and collects the record bytes, their
	// length and the position interval. The bytes are copied so that a result does not depend on
	// the decoder's memory after the next call.
	std::vector<std::pair<std::pair<std::string, uint64_t>, tarvic::alnio::BamRawDecoder::RawInterval> > decodeAll(
		std::string const & file, bool readheader, Pos start = Pos(0, 0))
	{
		std::istringstream in(file);
		tarvic::alnio::BamRawDecoder dec(in, readheader, start);
		std::vector<std::pair<std::pair<std::string, uint64_t>, tarvic::alnio::BamRawDecoder::RawInterval> > V;
		while (true)
		{
			auto const P = dec.getPos();
			if (!P.first.first)
			{
				// the end stays the end
				auto const Q = dec.getPos();
				EXPECT_EQ(nullptr, Q.first.first);
				// At the end the interval holds (0, 0), not the position behind the last record,
				// so the pointer has to be tested before the interval is used.
				EXPECT_EQ(Pos(0, 0), Q.second.start);
				EXPECT_EQ(Pos(0, 0), P.second.end);
				break;
			}
			V.emplace_back(std::make_pair(std::string(reinterpret_cast<char const *>(P.first.first), P.first.second), P.first.second), P.second);
		}
		return V;
	}
}

TEST(BamRawDecoder, PositionsFollowTheBlockLayoutAndTheBai)
{
	RawFile const F(12);
	uint64_t const h = F.header.size();
	auto const r = [&](uint64_t i) { return F.recordStart(i); };
	struct LayoutCase
	{
		char const * what;
		std::vector<uint64_t> cuts;
	};
	// Cuts are uncompressed offsets at which a new block starts: r(1) + 2 leaves two bytes of a
	// four-byte length field in one block and two in the next. Naming an offset twice puts an
	// empty block there.
	std::vector<LayoutCase> const cases = {
		{"one block", {}},
		{"header alone in its block", {h}},
		{"header over three blocks", {5, 20, h}},
		{"length field split", {r(1) + 2, r(3) + 1, r(5) + 3}},
		{"record over three blocks", {r(2) + 10, r(2) + 30}},
		{"cut at record boundaries", {r(1), r(2), r(4)}},
		{"empty blocks at a boundary and inside a record", {r(3), r(3), r(6) + 7, r(6) + 7, r(6) + 7}},
		{"every record its own block, empty block after each", {r(0), r(1), r(1), r(2), r(2), r(3), r(4), r(4)}},
	};

	bool const samtools = status("command -v samtools >/dev/null 2>&1") == 0;
	ScratchDirectory dir("orvane_rawdec");
	for (auto const & C : cases)
	{
		SCOPED_TRACE(C.what);
		BgzfLayout const L(F.data, C.cuts);
		auto const V = decodeAll(L.file, true);
		ASSERT_EQ(F.records.size(), V.size());
		for (uint64_t i = 0; i < V.size(); ++i)
		{
			SCOPED_TRACE(i);
			// The decoder hands out the record without its length field, hence substr(4), while
			// the interval checked below includes that field.
			EXPECT_EQ(F.records[i].substr(4), V[i].first.first);
			EXPECT_EQ(L.startOf(F.recordStart(i)), V[i].second.start);
			EXPECT_EQ(L.endOf(F.recordEnd(i)), V[i].second.end);
		}

		if (!samtools)
			continue;
		std::string const bam = dir.file("f.bam");
		writeFile(bam, L.file);
		ASSERT_EQ(0, status("samtools index -b " + bam + " 2>/dev/null"));
		tarvic::alnio::BamIndex const index(bam);
		ASSERT_EQ(1u, index.getRefs().size());
		std::vector<uint64_t> const & lin = index.getRefs()[0].linear.intervals;
		ASSERT_GE(lin.size(), V.size());
		for (uint64_t i = 0; i < V.size(); ++i)
		{
			SCOPED_TRACE(i);
			// An index entry keeps the block offset in its upper bits and the offset within the
			// block in the low 16. Record 1 covers 16384 to 16403 and is alone in window 1, so
			// entry 1 must be its start; entry i + 1 likewise gives the end of record i.
			Pos const bai(lin[i] >> 16, lin[i] & 0xffff);
			// The end of one block and the start of the next are the same place written in two
			// ways, so both sides are normalised before they are compared.
			EXPECT_EQ(L.normal(bai), L.normal(V[i].second.start));
			if (i + 1 < V.size())
			{
				EXPECT_EQ(L.normal(Pos(lin[i + 1] >> 16, lin[i + 1] & 0xffff)), L.normal(V[i].second.end));
			}
		}
	}
}

TEST(BamRawDecoder, StartsAtAnyRecordStart)
{
	RawFile const F(6);
	BgzfLayout const L(F.data, {F.recordStart(1) + 2, F.recordStart(3), F.recordStart(4) + 9});
	auto const all = decodeAll(L.file, true);
	for (uint64_t i = 0; i < all.size(); ++i)
	{
		SCOPED_TRACE(i);
		// No header is read here. Record 0 shares the first block with the header, so its start is
		// (0, header size) and the offset within the block alone has to skip the header.
		auto const V = decodeAll(L.file, false, all[i].second.start);
		ASSERT_EQ(all.size() - i, V.size());
		for (uint64_t j = 0; j < V.size(); ++j)
		{
			EXPECT_EQ(all[i + j].first, V[j].first);
			EXPECT_EQ(all[i + j].second.start, V[j].second.start);
			EXPECT_EQ(all[i + j].second.end, V[j].second.end);
		}
	}
}

TEST(BamRawDecoder, ZeroBlockOffsetDoesNotSeek)
{
	// a stream standing after some prefix is read from where it stands, offsets counted from 0
	RawFile const F(3);
	BgzfLayout const L(F.data, {F.header.size()});
	// The prefix is seven bytes long, matching the seek below. A seek back to file offset 0 would
	// land on it, and the expected start does not count these bytes.
	std::istringstream in("garbage" + L.file);
	in.seekg(7);
	tarvic::alnio::BamRawDecoder dec(in, true, Pos(0, 0));
	auto const P = dec.getPos();
	ASSERT_NE(nullptr, P.first.first);
	EXPECT_EQ(Pos(L.blockoffset[1], 0), P.second.start);
	EXPECT_EQ(1u, dec.getHeader().getNumRef());
}

TEST(BamRawDecoder, Errors)
{
	RawFile const F(3);
	std::string const d = F.data;
	std::string badlen = F.header;
	putLE32(badlen, 0xffffffffu);
	badlen += std::string(40, 'a');
	std::string shortlen = F.header;
	// The twelve announced bytes do follow, so the record is refused for its length, which is
	// below the 32 fixed bytes of a BAM record, and not because the data ends.
	putLE32(shortlen, 12);
	shortlen += std::string(12, 'a');

	struct Case
	{
		char const * what;
		std::string file;
		bool readheader;
		Pos start;
		char const * message;
	};
	std::vector<Case> const cases = {
		{"stream ends inside a record", bgzfBlock(d.substr(0, F.recordStart(2) + 10)) + bgzfEOF(), true, Pos(0, 0), "EOF while reading data"},
		{"stream ends inside the header", bgzfBlock(F.header.substr(0, 10)) + bgzfEOF(), true, Pos(0, 0), "EOF while reading header"},
		{"no end-of-file block", bgzfBlock(d), true, Pos(0, 0), "BGZF end-of-file block missing: file is truncated"},
		{"length with all bits set", bgzfBlock(badlen) + bgzfEOF(), true, Pos(0, 0), "invalid record length 4294967295"},
		{"length below the fixed part", bgzfBlock(shortlen) + bgzfEOF(), true, Pos(0, 0), "invalid record length 12"},
		{"start beyond the first block", bgzfBlock(d) + bgzfEOF(), false, Pos(0, d.size() + 1), "is beyond the uncompressed size"},
	};
	for (auto const & C : cases)
	{
		SCOPED_TRACE(C.what);
		std::istringstream in(C.file);
		// Construction stands outside the checked call, so an exception thrown here would escape;
		// the header and start position errors are expected from getPos().
		tarvic::alnio::BamRawDecoder dec(in, C.readheader, C.start);
		std::string const m = thrownMessage([&] { while (dec.getPos().first.first) {} }, "none");
		EXPECT_NE(std::string::npos, m.find(C.message)) << m;
	}
}
