/*
 * Exercises reading, checking, querying and rewriting of BAM headers, either from a binary block
 * or from plain SAM text. Most binary inputs come from block(), and some tests then overwrite
 * single bytes of its result to create malformed input. BamHeader reads such a block from a stream
 * in one go, while BamHeaderParserState takes it in pieces of any size and is then handed to
 * BamHeader::init. Expected texts and error messages are compared literally in most checks, so a
 * change of wording or field order in the library shows up here.
 */
#include "ExceptionMessage.hpp"
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamHeaderParserState.hpp>
#include <tarvic/util/GetCObject.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace tarvic::alnio;

namespace
{
	struct Ref { std::string name; uint32_t length; };

	// a BAM header block in memory
	std::string block(std::string const & text, std::vector<Ref> const & refs)
	{
		// The layout is magic, l_text, text, n_ref, then l_name, name and length for each
		// reference, with integers in little endian order. With an empty text, n_ref is at byte 8,
		// the first l_name at 12 and its name at 16; the tests that patch bytes depend on these
		// offsets.
		std::ostringstream o;
		o.write("BAM\1", 4);
		EncoderBase::putLE<std::ostream, uint32_t>(o, static_cast<uint32_t>(text.size()));
		o.write(text.data(), text.size());
		EncoderBase::putLE<std::ostream, uint32_t>(o, static_cast<uint32_t>(refs.size()));
		for (auto const & r : refs)
		{
			// The stored name length counts the terminating NUL, so "c" is written with length 2.
			EncoderBase::putLE<std::ostream, uint32_t>(o, static_cast<uint32_t>(r.name.size() + 1));
			o.write(r.name.c_str(), r.name.size() + 1);
			EncoderBase::putLE<std::ostream, uint32_t>(o, r.length);
		}
		return o.str();
	}

	BamHeader fromBlock(std::string const & b)
	{
		std::istringstream in(b);
		return BamHeader(in);
	}

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, ""); }

	// one byte per get() from memory, as the index generator feeds the parser
	typedef tarvic::util::GetCObject<unsigned char const *> ByteSource;
}

TEST(BamHeader, NormalisesTextAgainstReferences)
{
	struct Case { char const * what; std::string text; std::vector<Ref> refs; std::string want; };
	// The binary reference list decides which @SQ lines remain and in what order, while the text
	// supplies their extra fields. A reference missing from the text gets a plain line, and zz,
	// unknown to the list, is dropped. Of repeated @SQ or @HD lines the last one wins, @HD moves
	// to the front, and a default @HD is supplied if there is none.
	std::vector<Case> const cases = {
		{"empty text", "", {{"chr1", 10}, {"chr2", 5}},
			"@HD\tVN:1.4\tSO:unknown\n@SQ\tSN:chr1\tLN:10\n@SQ\tSN:chr2\tLN:5\n"},
		{"mixed", "@HD\tVN:1.6\n@SQ\tSN:chr2\tLN:5\tM5:ab\n@CO\tsome comment\n", {{"chr1", 10}, {"chr2", 5}},
			"@HD\tVN:1.6\n@SQ\tSN:chr1\tLN:10\n@SQ\tSN:chr2\tLN:5\tM5:ab\n@CO\tsome comment\n"},
		{"unknown and repeated @SQ, empty lines", "@SQ\tSN:zz\tLN:1\n\n@SQ\tSN:c\tLN:3\tAS:x\n@RG\tID:a\n@SQ\tSN:c\tLN:3\tAS:y\n", {{"c", 3}},
			"@HD\tVN:1.4\tSO:unknown\n@SQ\tSN:c\tLN:3\tAS:y\n@RG\tID:a\n"},
		{"repeated @HD", "@HD\tVN:1.0\tSO:queryname\n@PG\tID:p\n@HD\tVN:1.5\tSO:coordinate\n", {},
			"@HD\tVN:1.5\tSO:coordinate\n@PG\tID:p\n"},
		{"text cut at NUL", std::string("@CO\tkept\n\0@CO\tdropped\n", 23), {},
			"@HD\tVN:1.4\tSO:unknown\n@CO\tkept\n"},
		{"@SQ without LN accepted", "@SQ\tSN:c\n", {{"c", 3}}, "@HD\tVN:1.4\tSO:unknown\n@SQ\tSN:c\n"},
	};
	for (auto const & c : cases)
	{
		BamHeader const H = fromBlock(block(c.text, c.refs));
		EXPECT_EQ(H.text, c.want) << c.what;
		EXPECT_EQ(H.getNumRef(), c.refs.size()) << c.what;
	}
	// In the "mixed" case chr1 is known only from the binary list and so has no further fields;
	// restkv holds what is left of a line after SN and LN.
	BamHeader const H = fromBlock(block(cases[1].text, cases[1].refs));
	EXPECT_EQ(H.chromosomes[0].restkv, "");
	EXPECT_EQ(H.chromosomes[1].restkv, "M5:ab");
	EXPECT_EQ(H.chromosomes[1].createLine(), "@SQ\tSN:chr2\tLN:5\tM5:ab");
	// the text is stable under a second round
	EXPECT_EQ(BamHeader(H.text).text, H.text);
}

TEST(BamHeader, Errors)
{
	struct Case { char const * what; std::string block; std::string message; };
	std::string const full = block("@HD\tVN:1.6\n", {{"chr1", 10}});
	// The cuts are placed by offset: 10 bytes are magic, l_text and two bytes of text, and
	// dropping the last 2 bytes leaves the length of chr1 incomplete. The remaining cases are
	// complete blocks whose contents contradict each other or cannot be parsed.
	std::vector<Case> const cases = {
		{"wrong magic", "BAM\2" + full.substr(4), "Wrong magic in BamHeader::init()\n"},
		{"cut in text", full.substr(0, 10), "Unexpected EOF in ::tarvic::alnio::DecoderBase::getByte()\n"},
		{"cut in references", full.substr(0, full.size() - 2), "Unexpected EOF in ::tarvic::alnio::DecoderBase::getByte()\n"},
		{"LN mismatch", block("@SQ\tSN:c\tLN:6\n", {{"c", 5}}), "BAM header is not consistent (binary and text do not match) for @SQ\tSN:c\tLN:6\n"},
		{"same name twice", block("@SQ\tSN:c\tLN:5\n", {{"c", 5}, {"c", 6}}), "BamHeader::init(): Reference sequence name c is not unique.\n"},
		{"read groups repeat", block("@RG\tID:a\n@RG\tID:a\tLB:x\n", {}), "BamHeader::init(): Read group identifiers are not unique.\n"},
		{"malformed line", block("@HDX\tVN:1\n", {}), "Malformed SAM header line: @HDX\tVN:1\n"},
		{"@SQ without SN", block("@SQ\tLN:5\n", {}), "alnio::HeaderLine::getValue called for non existent key: SN for line of type SQ\n"},
	};
	for (auto const & c : cases)
		EXPECT_EQ(errorOf([&] { fromBlock(c.block); }), c.message) << c.what;

	// l_name 0, a name without NUL, a huge l_text that the input does not hold
	std::string zero = block("", {{"c", 5}});
	// Byte 12 is the low byte of l_name, so the stored 2 becomes 0, a length without room even for
	// the NUL.
	zero[12] = 0;
	EXPECT_NE(errorOf([&] { fromBlock(zero); }).find("malformed BAM header"), std::string::npos);
	std::string nonul = block("", {{"c", 5}});
	// Byte 17 is the NUL after "c" at byte 16, so the name now has no terminator within its l_name
	// bytes.
	nonul[17] = 'x';
	EXPECT_NE(errorOf([&] { fromBlock(nonul); }).find("malformed BAM header"), std::string::npos);
	std::string huge = block("", {});
	// Together with the next line this sets l_text to 0x7fffffff, which is still accepted as a
	// length, so the error has to come from running out of input. With 0xff in the top byte the
	// value is 4294967295 and is refused as out of range.
	huge[4] = huge[5] = huge[6] = '\xff';
	huge[7] = 0x7f;
	EXPECT_EQ(errorOf([&] { fromBlock(huge); }), "Unexpected EOF in ::tarvic::alnio::DecoderBase::getByte()\n");
	huge[7] = '\xff';
	EXPECT_NE(errorOf([&] { fromBlock(huge); }).find("l_text value 4294967295 is out of range"), std::string::npos);

	// Without a binary reference list the length can come only from the text, so a missing LN is
	// an error here, although it is accepted when reading a block.
	EXPECT_EQ(errorOf([] { BamHeader(std::string("@SQ\tSN:c\n")); }), "alnio::HeaderLine::getValue called for non existent key: LN for line of type SQ\n");
	// 4294967301 is 2^32 + 5 and would turn into a plausible 5 if it were cut to 32 bits before
	// the range check.
	EXPECT_EQ(errorOf([] { BamHeader(std::string("@SQ\tSN:c\tLN:4294967301\n")); }),
		"BamHeader: invalid LN value 4294967301 in header line @SQ\tSN:c\tLN:4294967301 (LN must be 1 to 2147483647)\n");
}

TEST(BamHeader, FromTextAndLookups)
{
	// The read group without ID is left out, so four of the five are counted, r3 gets id 2, and
	// library c does not appear.
	BamHeader const H(std::string("@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:b\tLN:20\n@SQ\tSN:a\tLN:30\n"
		"@RG\tID:r1\tLB:b\tSM:s\n@RG\tID:r2\tLB:a\n@RG\tLB:c\n@RG\tID:r3\tLB:b\n@RG\tID:r4\n"));
	ASSERT_EQ(H.getNumRef(), 2u);
	EXPECT_STREQ(H.getRefIDName(0), "b");
	EXPECT_STREQ(H.getRefIDName(1), "a");
	// Reference ids outside the list, including the -1 of unplaced records, give the name "*" and
	// for -1 the length -1.
	EXPECT_STREQ(H.getRefIDName(-1), "*");
	EXPECT_STREQ(H.getRefIDName(2), "*");
	EXPECT_EQ(H.getRefIDLength(1), 30);
	EXPECT_EQ(H.getRefIDLength(-1), -1);
	EXPECT_EQ(H.getIdForRefName("a"), 1u);
	EXPECT_EQ(errorOf([&] { H.getIdForRefName("q"); }), "Reference name q does not exist in file.\n");
	EXPECT_EQ(H.getMaximumSequenceSize(), 30u);
	EXPECT_EQ(BamHeader().getMaximumSequenceSize(), 0u);

	ASSERT_EQ(H.getNumReadGroups(), 4u);
	EXPECT_EQ(H.getReadGroupId("r1"), 0);
	EXPECT_EQ(H.getReadGroupId("r4"), 3);
	EXPECT_EQ(H.getReadGroupId(nullptr), -1);
	// "r" is a prefix of stored names and "r11" extends one; neither may match, since only whole
	// identifiers count.
	EXPECT_EQ(H.getReadGroupId("r"), -1);
	EXPECT_EQ(H.getReadGroupId("r11"), -1);
	EXPECT_EQ(H.getReadGroupId(""), -1);
	EXPECT_EQ(H.getReadGroupIdentifierAsString(2), "r3");
	EXPECT_EQ(errorOf([&] { H.getReadGroupIdentifierAsString(4); }), "BamHeader::getReadGroupIdentifierAsString(): invalid numeric id 4\n");
	EXPECT_EQ(H.numlibraries, 2u);
	// Libraries are numbered in sorted order, not in order of appearance: r1 comes first in the
	// text but its library b gets id 1.
	EXPECT_EQ(H.libraries, (std::vector<std::string>{"a", "b"}));
	EXPECT_EQ(H.getLibraryId("r1"), 1);
	EXPECT_EQ(H.getLibraryId("r2"), 0);
	EXPECT_EQ(H.getLibraryId("r3"), 1);
	// The id equal to numlibraries stands for the unknown library. It is returned for a read group
	// without LB and for a name that is not in the header.
	EXPECT_EQ(H.getLibraryId("r4"), 2);
	EXPECT_EQ(H.getLibraryId("none"), 2);
	EXPECT_EQ(H.getLibraryName(2), "Unknown Library");
	EXPECT_EQ(H.getLibraryName(0), "a");
	EXPECT_EQ(H.readgroups[0].createLine(), "@RG\tID:r1\tLB:b\tSM:s");

	// Lookups by name are repeated on the copy and on the clone because both must carry working
	// lookup structures, not just the text.
	BamHeader const C(H);
	EXPECT_EQ(C.getReadGroupId("r3"), 2);
	BamHeader::unique_ptr_type U = H.uclone();
	EXPECT_EQ(U->getReadGroupId("r2"), 1);
	EXPECT_EQ(U->text, H.text);
}

TEST(BamHeader, ChangeSortOrder)
{
	BamHeader H(std::string("@HD\tVN:1.4\tSO:unsorted\tGO:none\n@CO\tx\n"));
	// Only the SO value is replaced, and the other fields keep their place. If SO or the whole @HD
	// line is absent, as for G and E below, it is added.
	H.changeSortOrder("coordinate");
	EXPECT_EQ(H.text, "@HD\tVN:1.4\tSO:coordinate\tGO:none\n@CO\tx\n");
	BamHeader G(std::string("@HD\tVN:1.4\n"));
	G.changeSortOrder("queryname");
	EXPECT_EQ(G.text, "@HD\tVN:1.4\tSO:queryname\n");
	// Producing the text again must keep the changed order and not bring back the earlier state.
	G.produceHeader();
	EXPECT_EQ(G.text, "@HD\tVN:1.4\tSO:queryname\n");
	BamHeader E(std::string(""));
	E.changeSortOrder("coordinate");
	EXPECT_EQ(E.text, "@HD\tVN:1.4\tSO:coordinate\n");
}

TEST(BamHeader, HeaderLines)
{
	// The field without a colon is dropped and the later ID replaces the earlier one. The line
	// changes only when constructLine rebuilds it, here in the order ID, PL, SM, ZZ.
	HeaderLine L("@RG\tSM:s\tID:x\tZZ:q\tPL:il\tbad\tID:y");
	EXPECT_EQ(L.type, "RG");
	EXPECT_EQ(L.getValue("ID"), "y");
	L.constructLine();
	EXPECT_EQ(L.line, "@RG\tID:y\tPL:il\tSM:s\tZZ:q");
	// Comment lines are free text and are not split into fields, even if they contain a colon.
	HeaderLine C("@CO\tfree text: with colon");
	EXPECT_TRUE(C.fields.empty());
	HeaderLine E("@XY\tKK:");
	EXPECT_EQ(E.getValue("KK"), "");
	EXPECT_EQ(HeaderLine::extractLinesByType("@HD\tVN:1\n\n@PG\tID:a\n@CO\tz\n@PG\tID:b\n", "PG").size(), 2u);
	EXPECT_EQ(errorOf([] { HeaderLine("HD\tVN:1"); }), "Malformed SAM header line: HD\tVN:1\n");

	Chromosome K("c", 5);
	K.setRestKVString("UR:u\tAS:a\tM5:m");
	auto const kv = K.getSortedKeyValuePairs();
	ASSERT_EQ(kv.size(), 3u);
	EXPECT_EQ(kv[0], std::make_pair(std::string("AS"), std::string("a")));
	EXPECT_EQ(kv[2], std::make_pair(std::string("UR"), std::string("u")));
	// Keys have two characters, so XYZ is refused, and this happens when the pairs are extracted.
	K.setRestKVString("AS:a\tXYZ:b");
	EXPECT_NE(errorOf([&] { K.getSortedKeyValuePairs(); }).find("malformed key/value part"), std::string::npos);
}

TEST(BamHeaderParserState, PiecewiseEqualsWhole)
{
	std::string text = "@HD\tVN:1.6\tSO:coordinate\n";
	while (text.size() < 2000)
		text += "@CO\tpadding line for a long header text\n";
	// The text is 1998 characters plus two NULs, so l_text is 2000 in the block, while the parser
	// reports 1998 once the padding is removed. The second reference name is padded with NULs too
	// and must come out as "chr2".
	text.resize(1998);
	text += std::string(2, '\0');
	std::string const b = block(text, {{"chr1", 100}, {std::string("chr2\0\0", 6), 50}}) + "ALIGNMENTDATA";
	// 13 is the length of "ALIGNMENTDATA", which follows the header and must stay unread.
	uint64_t const hlen = b.size() - 13;
	uint8_t const * p = reinterpret_cast<uint8_t const *>(b.data());

	BamHeaderParserState whole;
	ByteSource src(p);
	// The result is a pair: whether the header is complete, and how many of the offered bytes were
	// consumed.
	auto const r = whole.parseHeader(src, b.size());
	EXPECT_TRUE(r.first);
	EXPECT_EQ(r.second, hlen);
	// A parser that has finished consumes nothing more, so the source stays at the first alignment
	// byte.
	EXPECT_EQ(whole.parseHeader(src, 10), std::make_pair(true, static_cast<uint64_t>(0)));
	EXPECT_EQ(whole.l_text, 1998u);

	BamHeaderParserState bytewise;
	ByteSource one(p);
	// All header bytes but the last are fed singly. Each must be consumed without completing the
	// header, and the call after the loop completes it.
	for (uint64_t i = 0; i + 1 < hlen; ++i)
		ASSERT_EQ(bytewise.parseHeader(one, 1), std::make_pair(false, static_cast<uint64_t>(1))) << i;
	EXPECT_EQ(bytewise.parseHeader(one, 1), std::make_pair(true, static_cast<uint64_t>(1)));

	BamHeader A, B;
	A.init(whole);
	B.init(bytewise);
	// init takes the references out of the parser state, which is left without them.
	EXPECT_TRUE(whole.chromosomes.empty());
	EXPECT_EQ(A.text, B.text);
	ASSERT_EQ(A.getNumRef(), 2u);
	EXPECT_EQ(B.chromosomes[1].name, "chr2");
	EXPECT_EQ(A.chromosomes[1].length, 50u);
}

TEST(BamHeaderParserState, ChunksAndSmallHeaders)
{
	struct Recorder : public BamHeaderParserState
	{
		std::vector<std::pair<uint64_t, bool> > chunks;
		void textAvailable(uint8_t const * data, uint64_t const len, bool const last) override
		{
			chunks.push_back(std::make_pair(len, last));
			// The base class still has to receive the data, as the override only records the size
			// and the last flag of each piece.
			BamHeaderParserState::textAvailable(data, len, last);
		}
	};
	std::string const b = block(std::string(2000, 'x'), {});
	Recorder R;
	ByteSource s(reinterpret_cast<unsigned char const *>(b.data()));
	EXPECT_TRUE(R.parseHeader(s, b.size()).first);
	// Text arrives in pieces of at most 1024 bytes, so 2000 is split into 1024 and 976, and only
	// the final piece is flagged as last.
	EXPECT_EQ(R.chunks, (std::vector<std::pair<uint64_t, bool> >{{1024, false}, {976, true}}));

	// l_text 0 and n_ref 0: complete right after n_ref
	std::string const e = block("", {});
	Recorder E;
	ByteSource se(reinterpret_cast<unsigned char const *>(e.data()));
	// 100 bytes are offered but the string holds 12, three fields of 4 bytes. The source has only
	// a pointer and no length, so the parser must stop by itself right after n_ref.
	EXPECT_EQ(E.parseHeader(se, 100), std::make_pair(true, static_cast<uint64_t>(12)));
	EXPECT_TRUE(E.chunks.empty());

	// a name without NUL keeps all its bytes
	std::string nb = block("", {{"ab", 7}});
	// Byte 18 is the NUL after "ab" at bytes 16 and 17.
	nb[18] = 'c';
	BamHeaderParserState N;
	ByteSource sn(reinterpret_cast<unsigned char const *>(nb.data()));
	EXPECT_TRUE(N.parseHeader(sn, nb.size()).first);
	EXPECT_EQ(N.chromosomes[0].name, "abc");

	std::string const bad = "CAM\1";
	BamHeaderParserState W;
	ByteSource sw(reinterpret_cast<unsigned char const *>(bad.data()));
	EXPECT_EQ(errorOf([&] { W.parseHeader(sw, 4); }), "Wrong magic number for BAM file.\n");
}

TEST(BamHeader, ReadGroupLookupWithoutPerfectHash)
{
	// more read groups than a perfect hash of 65,536 slots can hold: the trie answers
	std::string text = "@HD\tVN:1.6\n";
	// One more than the 65,536 slots, so rghash stays unset and the lookups below have to work
	// without it.
	uint64_t const n = 65537;
	for (uint64_t i = 0; i < n; ++i)
		text += "@RG\tID:rg" + std::to_string(i) + "\tLB:lib" + std::to_string(i % 3) + "\n";
	BamHeader const H(text);
	EXPECT_FALSE(H.rghash);
	ASSERT_EQ(H.getNumReadGroups(), n);
	for (uint64_t i : {0ull, 1ull, 9999ull, 65536ull})
		EXPECT_EQ(H.getReadGroupId(("rg" + std::to_string(i)).c_str()), static_cast<int64_t>(i));
	EXPECT_EQ(H.getReadGroupId("rg"), -1);
	EXPECT_EQ(H.getReadGroupId("rg65537"), -1);
	// Names are compared as text, not as numbers, so "rg00" is not "rg0".
	EXPECT_EQ(H.getReadGroupId("rg00"), -1);
	EXPECT_EQ(H.getReadGroupId(nullptr), -1);
	EXPECT_EQ(H.getLibraryId("rg4"), 1);
	EXPECT_EQ(H.numlibraries, 3u);

	// With two read groups the hash can be built, and the trie is present beside it.
	BamHeader const P(std::string("@HD\tVN:1.6\n@RG\tID:a\n@RG\tID:b\n"));
	EXPECT_TRUE(P.rghash);
	EXPECT_TRUE(P.rgtrie);
	EXPECT_EQ(P.readgroups[1].hash(), ReadGroup::hash("b", "b" + 1));
}

TEST(BamHeader, SharedCloneIsIndependent)
{
	std::string text = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:100\n@SQ\tSN:chr2\tLN:200\n";
	for (int i = 0; i < 40; ++i)
		text += "@RG\tID:g" + std::to_string(i) + "\tLB:lib" + std::to_string(i % 3) + "\n";
	// Declared outside the inner scope so that the clone outlives H.
	std::shared_ptr<BamHeader> C;
	{
		BamHeader const H(text);
		C = H.sclone();
	}
	// the source is gone: the clone answers from its own copies
	EXPECT_EQ(C->getNumRef(), 2u);
	EXPECT_STREQ(C->getRefIDName(1), "chr2");
	EXPECT_EQ(C->getNumReadGroups(), 40u);
	EXPECT_EQ(C->getReadGroupId("g17"), 17);
	EXPECT_EQ(C->getReadGroupId("g40"), -1);
	EXPECT_EQ(C->getReadGroupIdentifierAsString(39), "g39");
	// 4 and 1 leave the same remainder by 3, so both groups belong to lib1.
	EXPECT_EQ(C->getLibraryId("g4"), C->getLibraryId("g1"));
}
