/*
 * Holds hand-made BAM records against the validity code each one must produce. Most records start
 * from one well-formed default, then get a single field, byte or length changed, so a wrong code
 * points at a single rule. The first test goes through the codes by raw bytes and length, the
 * second adds the reference id range taken from a header, and the third follows a bad name into
 * the result text and the exception message. The last test sweeps byte values through the name and
 * the qualities at chosen positions.
 */
#include "alnio/RecordBuilder.hpp"

#include <tarvic/alnio/BamAlignment.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace tarvic::alnio;
using orvanetest::RecordSpec;
using orvanetest::buildRecord;

namespace
{
	typedef std::vector<uint8_t> bytes_t;

	// Overwrites four bytes at off in little-endian order, as BAM stores integers. V must already
	// reach off + 4, because nothing is resized here.
	void put32(bytes_t & V, uint64_t off, uint32_t v)
	{
		for (int i = 0; i < 4; ++i)
			V[off + i] = static_cast<uint8_t>(v >> (8 * i));
	}

	bytes_t rec(RecordSpec const & s) { return orvanetest::bytes(buildRecord(s)); }
	bytes_t rec() { return rec(RecordSpec()); }

	// The aux bytes go directly behind the qualities, the last part of the default record. They
	// are appended unchecked, which lets a case supply malformed fields.
	bytes_t withAux(std::vector<uint8_t> const & aux)
	{
		bytes_t V = rec();
		V.insert(V.end(), aux.begin(), aux.end());
		return V;
	}

	struct FakeHeader
	{
		uint64_t n;
		uint64_t getNumRef() const { return n; }
	};

	struct Case
	{
		// Printed when the case fails, as the table has no other label for its rows.
		char const * what;
		std::function<bytes_t()> make;
		tarvic_alnio_alignment_validity code;
	};
}

// Each case carries one fault, or none for validity_ok, so the order in which the checks run
// hardly matters to the expected code.
TEST(BamAlignmentValidity, OneRecordPerCode)
{
	// The default record has 32 fixed bytes, a two-character name with its NUL at 32 to 34, one
	// CIGAR word at 35 to 38, five bases packed into 3 bytes at 39 to 41, then five qualities.
	// Cutting to 38 bytes therefore loses the last CIGAR byte, and cutting to 41 leaves 2 of the 3
	// sequence bytes. Byte 8 is the stored name length including the NUL, and the word at 16 is
	// l_seq, where 0xFFFFFFFE reads as -2.
	std::vector<Case> const cases = {
		{"plain record", [] { return rec(); }, validity_ok},
		{"31 bytes", [] { return bytes_t(31, 0); }, validity_record_too_short},
		{"no NUL after name", [] { bytes_t V(32, 0); V[8] = 1; V.push_back('a'); return V; }, validity_name_unterminated},
		{"l_read_name 4 for two characters", [] { RecordSpec s; s.name = "ab"; bytes_t V = rec(s); V[8] = 4; return V; }, validity_name_length_mismatch},
		{"empty name", [] { bytes_t V = rec(); V[8] = 1; V[32] = 0; return V; }, validity_empty_name},
		{"space in name", [] { bytes_t V = rec(); V[32] = ' '; return V; }, validity_bad_name_char},
		{"at sign in name", [] { bytes_t V = rec(); V[33] = '@'; return V; }, validity_bad_name_char},
		{"cigar past end", [] { bytes_t V = rec(); V.resize(38); return V; }, validity_cigar_past_end},
		{"seq past end", [] { bytes_t V = rec(); V.resize(32 + 3 + 4 + 2); return V; }, validity_seq_past_end},
		{"negative l_seq", [] { bytes_t V = rec(); put32(V, 16, 0xFFFFFFFEu); return V; }, validity_seq_past_end},
		{"qual past end", [] { bytes_t V = rec(); V.pop_back(); return V; }, validity_qual_past_end},
		{"cigar op 9", [] { bytes_t V = rec(); put32(V, 35, (5u << 4) | 9); return V; }, validity_bad_cigar_op},
		{"mapped, 5M over 3 bases", [] { RecordSpec s; s.seq = "ACG"; s.qual = "III"; return rec(s); }, validity_cigar_seq_mismatch},
		{"unmapped, 5M over 3 bases", [] { RecordSpec s; s.flags = 4; s.seq = "ACG"; s.qual = "III"; return rec(s); }, validity_ok},
		{"mapped, no bases", [] { RecordSpec s; s.seq = ""; s.qual = ""; return rec(s); }, validity_ok},
		{"secondary+qcfail mismatch", [] { RecordSpec s; s.flags = 0x300; s.seq = "ACG"; s.qual = "III"; return rec(s); }, validity_ok},
		{"secondary mismatch", [] { RecordSpec s; s.flags = 0x100; s.seq = "ACG"; s.qual = "III"; return rec(s); }, validity_cigar_seq_mismatch},
		{"pos -1", [] { RecordSpec s; s.pos = -1; return rec(s); }, validity_ok},
		{"pos -2", [] { RecordSpec s; s.pos = -2; return rec(s); }, validity_bad_pos},
		{"next pos -2", [] { RecordSpec s; s.nextpos = -2; return rec(s); }, validity_bad_next_pos},
		{"tlen INT32_MIN", [] { RecordSpec s; s.tlen = INT32_MIN; return rec(s); }, validity_bad_tlen},
		{"qual 30 then 0xFF", [] { RecordSpec s; s.seq = "AC"; s.cigar = "2M"; s.qual = std::string() + char(33 + 30) + char(0xFF - 223); bytes_t V = rec(s); V[V.size() - 1] = 0xFF; return V; }, validity_bad_qual},
		{"qual 0xFF then 30", [] { RecordSpec s; s.seq = "AC"; s.cigar = "2M"; s.qual = ""; bytes_t V = rec(s); V[V.size() - 1] = 30; return V; }, validity_bad_qual},
		{"all 0xFF", [] { RecordSpec s; s.qual = ""; return rec(s); }, validity_ok},
		{"qual 94", [] { bytes_t V = rec(); V.back() = 94; return V; }, validity_bad_qual},
		{"qual 93", [] { bytes_t V = rec(); V.back() = 93; return V; }, validity_ok},
		{"all aux types", [] { return withAux({'a', 'a', 'A', 'x', 'b', 'b', 'c', 1, 'c', 'c', 'S', 1, 0, 'd', 'd', 'f', 0, 0, 0, 0,
			'e', 'e', 'Z', 'h', 'i', 0, 'f', 'f', 'H', '1', 'F', 0, 'g', 'g', 'B', 'i', 1, 0, 0, 0, 1, 2, 3, 4}); }, validity_ok},
		{"Z without NUL", [] { return withAux({'X', 'Z', 'Z', 'a', 'b'}); }, validity_bad_aux},
		{"B:A array", [] { return withAux({'X', 'B', 'B', 'A', 1, 0, 0, 0, 'a'}); }, validity_bad_aux},
		{"B:i array too long", [] { return withAux({'X', 'B', 'B', 'i', 2, 0, 0, 0, 1, 2, 3, 4}); }, validity_bad_aux},
		{"B:c count above 2^31", [] { return withAux({'X', 'B', 'B', 'c', 0, 0, 0, 0x80, 1}); }, validity_bad_aux},
		{"two trailing zero bytes", [] { return withAux({0, 0}); }, validity_bad_aux},
		{"A with a blank", [] { return withAux({'X', 'A', 'A', ' '}); }, validity_bad_aux},
		{"i cut short", [] { return withAux({'X', 'I', 'i', 1, 2, 3}); }, validity_bad_aux},
		{"unknown type", [] { return withAux({'X', 'Q', 'q', 1}); }, validity_bad_aux},
	};
	for (auto const & c : cases)
	{
		bytes_t const V = c.make();
		// copy to a heap block of exactly the record size so that ASan sees every overread
		std::unique_ptr<uint8_t[]> P(new uint8_t[V.size() ? V.size() : 1]);
		std::copy(V.begin(), V.end(), P.get());
		// The static check takes a bare pointer and length, so it can be given blocks too short to
		// form a record object.
		EXPECT_EQ(BamAlignmentDecoderBase::valid(P.get(), V.size()).validity, c.code) << c.what;
	}
}

// With two references the accepted ids are 0, 1 and -1, so 2 is the first id past the end. In {1,
// 5} the record's own id is fine and the fault is reported for the mate.
TEST(BamAlignmentValidity, HeaderVariant)
{
	FakeHeader const H{2};
	struct HCase { int32_t refid; int32_t nextrefid; tarvic_alnio_alignment_validity code; };
	std::vector<HCase> const cases = {
		{0, 1, validity_ok}, {2, -1, validity_bad_refid}, {1, 5, validity_bad_next_refid}, {-1, -1, validity_ok},
		// only -1 and 0 ... n_ref-1 are reference ids; samtools refuses a file with any other
		{-2, -1, validity_bad_refid}, {-7, -1, validity_bad_refid}, {-1, -2, validity_bad_next_refid}, {0, -3, validity_bad_next_refid},
		{INT32_MIN, -1, validity_bad_refid}};
	for (auto const & c : cases)
	{
		RecordSpec s;
		s.refid = c.refid;
		s.nextrefid = c.nextrefid;
		EXPECT_EQ(buildRecord(s).valid(H).validity, c.code) << c.refid << " " << c.nextrefid;
	}
	// Two faults at once: position -2 and reference id 9 of 2. The position must be the one
	// reported, which fixes the order of the checks.
	RecordSpec s;
	s.pos = -2;
	s.refid = 9;
	EXPECT_EQ(buildRecord(s).valid(H).validity, validity_bad_pos);
}

TEST(BamAlignmentValidity, EscapedNameAndMessages)
{
	bytes_t V = rec();
	// Both characters of the name become unprintable: a tab (decimal 9, octal 11) and the value 1.
	V[32] = '\t';
	V[33] = 1;
	BamAlignment A = orvanetest::fromBytes(V);
	BamAlignmentValidityResult const r = A.valid();
	ASSERT_EQ(r.validity, validity_bad_name_char);
	ASSERT_TRUE(r.text);
	// Each bad byte prints as a backslash, a zero and its octal value padded with blanks to three
	// places, so 9 gives " 11" and 1 gives "  1".
	EXPECT_EQ(*r.text, "\\0 11\\0  1");
	try
	{
		A.checkAlignment();
		// Reached only if checkAlignment() returns, which would mean the bad name was let through.
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		std::ostringstream want;
		// The expected message is built by streaming the result itself, so the exception text and
		// the printed form of a result have to stay in step.
		want << "Invalid alignment: " << r << "\n";
		EXPECT_EQ(std::string(ex.what()), want.str());
		EXPECT_NE(std::string(ex.what()).find("\\0 11"), std::string::npos);
	}
	// every code has its own printed text
	std::set<std::string> texts;
	// Codes 0 to 17 make 18 values. The set drops repeats, so two codes sharing one text would
	// leave 17 entries.
	for (int c = 0; c <= 17; ++c)
	{
		std::ostringstream o;
		o << static_cast<tarvic_alnio_alignment_validity>(c);
		texts.insert(o.str());
	}
	EXPECT_EQ(texts.size(), 18u);
}

// The name and quality checks run over whole byte ranges at once: a single byte anywhere in the
// name or the qualities must decide the result exactly as the per-character rule does.
TEST(BamAlignmentValidity, EveryNameByteAndQualityValueAtEveryPosition)
{
	// 37 name characters and 40 qualities are not multiples of 16: two runs of 16 leave 5 and 8
	// bytes over. The tested positions cover the start, the surroundings of 16 and the very last
	// byte.
	RecordSpec s;
	s.name = std::string(37, 'r');
	s.seq = std::string(40, 'A');
	s.cigar = "40M";
	s.qual = std::string(40, 'I');
	bytes_t const base = rec(s);
	// The unchanged record has to pass first, otherwise the failures below could not be put down
	// to the one changed byte.
	ASSERT_EQ(orvanetest::fromBytes(base).valid().validity, validity_ok);
	// No aux fields are added, so the qualities are the last 40 bytes.
	uint64_t const qualOff = base.size() - 40;
	// Zero is left out because a NUL ends the name, which makes it a question of name length and
	// not of allowed characters.
	for (unsigned int c = 1; c < 256; ++c)
		for (uint64_t at : {0ul, 1ul, 16ul, 31ul, 36ul})
		{
			bytes_t V = base;
			V[32 + at] = static_cast<uint8_t>(c);
			EXPECT_EQ(orvanetest::fromBytes(V).valid().validity, qnameValidTable[c] ? validity_ok : validity_bad_name_char)
				<< "byte " << c << " at " << at;
		}
	for (unsigned int q = 0; q < 256; ++q)
		for (uint64_t at : {0ul, 1ul, 15ul, 16ul, 17ul, 39ul})
		{
			bytes_t V = base;
			V[qualOff + at] = static_cast<uint8_t>(q);
			// The other qualities are 40 ('I' is 73, less 33), so a lone 0xFF is an error here
			// even at position 0. 93 is the highest value accepted.
			EXPECT_EQ(orvanetest::fromBytes(V).valid().validity, q <= 93 ? validity_ok : validity_bad_qual) << "quality " << q << " at " << at;
			// 0xFF at the first position means "no qualities" only when all of them are 0xFF
			std::fill(V.begin() + qualOff, V.end(), 0xFF);
			// Now the other 39 values are 0xFF, so even a quality such as 30, fine by itself,
			// makes the record invalid.
			V[qualOff + at] = static_cast<uint8_t>(q);
			EXPECT_EQ(orvanetest::fromBytes(V).valid().validity, q == 0xFF ? validity_ok : validity_bad_qual)
				<< "quality " << q << " among 0xFF at " << at;
		}
}
