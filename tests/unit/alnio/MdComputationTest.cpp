/*
 * Checks the MD text and NM count computed from an alignment and a reference, the comparison with
 * tags already stored, numeric reading of auxiliary fields, and the way back from MD to reference
 * bases. Records are built in memory, and calculateMd leaves its results in a context object that
 * most tests reuse from record to record, so leftovers of an earlier record would show. Expected
 * values come from hand-written tables, from rebuilding the reference out of the MD just computed,
 * and from samtools calmd. The random tests use fixed seeds, so a failing alignment comes back on
 * the next run.
 */
#include "ExceptionMessage.hpp"
#include "alnio/BamFileSupport.hpp"
#include "alnio/RecordBuilder.hpp"

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/MdStringComputationContext.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvic::alnio;
using orvanetest::RecordSpec;
using orvanetest::buildRecord;

namespace
{
	// Name and position are the same for each record; the name q1 turns up again in the expected
	// warning texts. The position stays 0 because callers pass a reference pointer already moved
	// to the alignment start.
	BamAlignment record(std::string const & cigar, std::string const & seq, uint32_t const flags = 0)
	{
		RecordSpec s;
		s.name = "q1";
		s.pos = 0;
		s.flags = flags;
		s.cigar = cigar;
		s.seq = seq;
		s.qual = std::string(seq.size(), 'I');
		return buildRecord(s);
	}

	// MD of the record against the reference text (the alignment starts at ref[0])
	std::string md(MdStringComputationContext & C, BamAlignment const & A, std::string const & ref)
	{
		// The size is the number of bases left from the alignment start, not the length of a whole
		// chromosome; calculateMd throws if the CIGAR covers more.
		A.calculateMd(C, ref.data(), ref.size());
		// The string is built from a bare pointer, so it ends at the first NUL and ignores
		// whatever the buffer holds behind it.
		return C.mdText.begin();
	}

	std::string upper(std::string s)
	{
		// toupper is undefined for negative values other than EOF, hence the cast to unsigned char
		// first.
		for (char & c : s)
			c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
		return s;
	}

	// Joins the first n tokens with commas, numbers in decimal and the rest as their symbol. The
	// count has to be passed in because the array does not tell how many of its entries belong to
	// the last MD.
	std::string tokenText(BamAlignment::md_token_array_type const & T, uint64_t const n)
	{
		std::string s;
		for (uint64_t i = 0; i < n; ++i)
			s += (i ? "," : "") + (T[i].type == BamAlignmentDecoderBase::MdFieldToken::md_field_number
				? std::to_string(T[i].number) : std::string(1, T[i].sym));
		return s;
	}

	// a random alignment against ref: clips, M (with mismatches), =, X, I, D and, if wanted, N
	struct RandomAlignment
	{
		// Zero-based offset into the reference; the SAM text needs it plus one.
		uint64_t pos;
		std::string cigar;
		// Holds the soft-clipped and inserted bases too, but nothing for hard clips, deletions and
		// skips.
		std::string seq;
	};

	RandomAlignment randomAlignment(std::mt19937_64 & rng, std::string const & ref, bool const skips)
	{
		RandomAlignment R;
		R.pos = rng() % (ref.size() / 2);
		uint64_t r = R.pos;
		auto base = [&]() { return "ACGT"[rng() % 4]; };
		auto add = [&](uint64_t const len, char const op) { R.cigar += std::to_string(len) + op; };
		if (rng() % 3 == 0)
			add(1 + rng() % 5, 'H');
		if (rng() % 2 == 0)
		{
			uint64_t const n = 1 + rng() % 6;
			add(n, 'S');
			for (uint64_t i = 0; i < n; ++i)
				R.seq += base();
		}
		// The count is odd (1, 3, 5, 7 or 9), and even parts are aligned stretches, so each gap
		// operation has an aligned one before it.
		unsigned int const parts = 1 + 2 * (rng() % 5);
		// One part moves r by at most 30, so starting below size - 60 leaves r below size - 30,
		// and the read of ref[r] for the final base stays in range.
		for (unsigned int p = 0; p < parts && r + 60 < ref.size(); ++p)
		{
			// Without skips the kind is 1 or 2, insertion or deletion; with them it can also be 3,
			// an N operation.
			unsigned int const kind = (p % 2 == 0) ? 0 : 1 + rng() % (skips ? 3 : 2);
			if (kind == 0)
			{
				// an aligned stretch: M, = or X, bases mostly equal to the reference
				uint64_t const n = 1 + rng() % 25;
				// M comes up three times in five. The letter is drawn without regard to the bases,
				// so = may cover a mismatch and X a match. The index stops at 4, before the
				// terminating NUL.
				char const ops[] = "MMM=X";
				add(n, ops[rng() % 5]);
				for (uint64_t i = 0; i < n; ++i, ++r)
				{
					// One base in twenty is redrawn, and may still hit the reference base; one in
					// twenty becomes N; the rest copy the reference in upper case.
					unsigned int const roll = rng() % 20;
					R.seq += roll == 0 ? base() : (roll == 1 ? 'N' : static_cast<char>(std::toupper(static_cast<unsigned char>(ref[r]))));
				}
			}
			else if (kind == 1)
			{
				uint64_t const n = 1 + rng() % 3;
				add(n, 'I');
				for (uint64_t i = 0; i < n; ++i)
					R.seq += base();
			}
			else if (kind == 2)
			{
				uint64_t const n = 1 + rng() % 3;
				add(n, 'D');
				r += n;
			}
			else
			{
				uint64_t const n = 1 + rng() % 30;
				add(n, 'N');
				r += n;
			}
		}
		// end on an aligned base
		add(1, 'M');
		R.seq += ref[r];
		if (rng() % 2 == 0)
		{
			add(2, 'S');
			R.seq += "AC";
		}
		if (rng() % 3 == 0)
			add(3, 'H');
		return R;
	}

	// Letters repeated in the alphabet act as weights: in "ACGTACGTACGTacgtN" 12 of 17 draws are
	// upper-case bases, 4 lower-case and 1 is N.
	std::string randomReference(std::mt19937_64 & rng, uint64_t const n, std::string const & alphabet)
	{
		std::string s(n, 'A');
		for (char & c : s)
			c = alphabet[rng() % alphabet.size()];
		return s;
	}
}

TEST(MdComputation, EdgeCases)
{
	struct Case { std::string cigar; std::string seq; std::string ref; std::string md; uint64_t nm; };
	// In the second row two bases match, A is deleted and two more match, giving 2^A2 with NM 1
	// for the deleted base. An insertion raises NM but does not split the count, so 2M1I1M gives
	// 3. Neighbouring mismatches need a 0 between them, as in 1G0C1.
	std::vector<Case> const cases = {
		{ "4M", "ACGT", "ACTT", "2T1", 1 },
		{ "2M1D2M", "ACGT", "ACAGT", "2^A2", 1 },
		{ "2M1I1M", "ACGT", "ACT", "3", 1 },
		{ "4M", "ACGT", "TCGT", "0T3", 1 },
		{ "4M", "ACGT", "AGCT", "1G0C1", 2 },
		{ "1D4M", "ACGT", "GACGT", "0^G4", 1 },
		// lower-case reference bases match, and a mismatch or deleted base is written in upper case
		{ "4M", "ACGT", "ACtT", "2T1", 1 },
		{ "2M1D2M", "ACGT", "ACaGT", "2^A2", 1 },
		// N never matches N
		{ "4M", "ACNT", "ACNT", "2N1", 1 },
		{ "4M", "ACNT", "ACGT", "2G1", 1 },
		// a reference skip writes nothing and the match count runs on across it
		{ "2M3N2M", "ACGT", "ACNNNGT", "4", 0 },
		{ "2M3N2M", "ACGT", "ACNNNTT", "2T1", 1 },
		// clips and padding count for nothing; = and X are compared like M
		{ "1H2S2M1P2S3H", "GGACTT", "AC", "2", 0 },
		{ "2=2X", "ACGT", "ACGA", "3A0", 1 },
		// two deletions in a row
		{ "1M1D1D1M", "AC", "AGTC", "1^G0^T1", 2 },
		{ "", "", "", "0", 0 },
	};
	// Shared by all rows, so a match count or text not reset between records would spoil the next
	// row.
	MdStringComputationContext C;
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.cigar + " " + c.seq + " " + c.ref);
		BamAlignment const A = record(c.cigar, c.seq);
		EXPECT_EQ(md(C, A, c.ref), c.md);
		EXPECT_EQ(C.nm, c.nm);
		// With no stored tags to compare against, both values count as different, even where NM is
		// 0.
		EXPECT_TRUE(C.mdDiffers);
		EXPECT_TRUE(C.nmDiffers);
		EXPECT_TRUE(C.anyDiffers);
		EXPECT_FALSE(C.hadOldTags);
	}
}

TEST(MdComputation, WorstCaseTextsFitTheBuffer)
{
	// every base a mismatch, and one-base deletions between all of them
	std::mt19937_64 rng(5);
	// For length 2 the CIGAR is 1M1D1M over CCC: mismatch, deletion, mismatch, so the text is
	// 0C0^C0C0 and NM is 3, that is 2 * 2 - 1.
	for (unsigned int len : { 1u, 2u, 7u, 64u, 501u })
	{
		SCOPED_TRACE(len);
		std::string const seq(len, 'A');
		std::string cigar, ref, expected;
		for (unsigned int i = 0; i < len; ++i)
		{
			cigar += i ? "1D1M" : "1M";
			ref += i ? "CC" : "C";
			expected += i ? "0^C0C" : "0C";
		}
		expected += "0";
		// A new context for each length, so room gained by a longer text cannot hide a buffer
		// sized too small.
		MdStringComputationContext C;
		EXPECT_EQ(md(C, record(cigar, seq), ref), expected);
		EXPECT_EQ(C.nm, 2u * len - 1);
		// all mismatches in one operation
		MdStringComputationContext D;
		// Each mismatch takes two characters, 0G, and the closing 0 one more: length 2 gives
		// 0G0G0, five characters.
		EXPECT_EQ(md(D, record(std::to_string(len) + "M", seq), std::string(len, 'G')).size(), 2u * len + 1);
	}
}

TEST(MdComputation, ComparesWithStoredTags)
{
	MdStringComputationContext C;
	std::ostringstream warn;

	BamAlignment A = record("4M", "ACGT");
	A.putAuxString("MD", "2T1");
	// Stored here as an unsigned byte and below as a 32-bit integer; the comparison goes by value,
	// not by field type.
	A.putAuxNumber("NM", 'C', 1);
	A.calculateMd(C, "ACTT", 4, true, &warn);
	EXPECT_FALSE(C.mdDiffers);
	EXPECT_FALSE(C.nmDiffers);
	EXPECT_FALSE(C.anyDiffers);
	EXPECT_TRUE(C.hadOldTags);
	EXPECT_EQ(warn.str(), "");

	// Flag 0x10 is the 16 printed after the name in the warnings.
	BamAlignment B = record("4M", "ACGT", 0x10);
	B.putAuxString("MD", "4");
	B.putAuxNumber("NM", 'i', 0);
	B.calculateMd(C, "ACTT", 4, true, &warn);
	EXPECT_TRUE(C.mdDiffers);
	EXPECT_TRUE(C.nmDiffers);
	EXPECT_EQ(warn.str(), "[D] q1:16 update MD from 4 to 2T1\n[D] q1:16 update NM from 0 to 1\n");

	// without old fields nothing is reported, and an unmapped record only clears anyDiffers
	warn.str("");
	BamAlignment const N = record("4M", "ACGT");
	N.calculateMd(C, "ACTT", 4, true, &warn);
	EXPECT_EQ(warn.str(), "");
	EXPECT_TRUE(C.anyDiffers);
	EXPECT_FALSE(C.hadOldTags);
	// Against GGGG a mapped read would get a new MD, so the 2T1 found below is the text left by
	// the record before. Code that uses the context must look at anyDiffers first, since the other
	// results may be stale.
	BamAlignment const U = record("4M", "ACGT", TARVIC_ALNIO_FUNMAP);
	U.calculateMd(C, "GGGG", 4, true, &warn);
	EXPECT_FALSE(C.anyDiffers);
	EXPECT_TRUE(C.mdDiffers);
	EXPECT_TRUE(C.nmDiffers);
	EXPECT_EQ(std::string(C.mdText.begin()), "2T1");
	EXPECT_EQ(C.nm, 1u);

	// the filter strips the old fields before new ones are appended
	B.filterOutAux(C.auxFilter);
	EXPECT_FALSE(B.getAux("MD"));
	EXPECT_FALSE(B.getAux("NM"));
}

// Two checks are covered: the read bases the CIGAR uses must equal the sequence length, and the
// reference bases it covers must not exceed those available. 4M2I uses 4 + 2 = 6 read bases
// against 4; 2M4N2M covers 2 + 4 + 2 = 8 reference bases, the skipped ones included, against 7.
TEST(MdComputation, LengthErrors)
{
	MdStringComputationContext C;
	std::string const ref = "ACGTACGT";
	struct Case { std::string cigar; std::string seq; uint64_t refAvailable; std::string message; };
	std::vector<Case> const cases = {
		// a sequence "*" with M operations
		{ "4M", "", 8, "BamAlignmentDecoderBase::calculateMd: readpos=4 != 0\n" },
		{ "4M2I", "ACGT", 8, "BamAlignmentDecoderBase::calculateMd: readpos=6 != 4\n" },
		{ "3M", "ACGT", 8, "BamAlignmentDecoderBase::calculateMd: readpos=3 != 4\n" },
		{ "2M4N2M", "ACGT", 7, "BamAlignmentDecoderBase::calculateMd: the alignment covers 8 reference bases but only 7 remain"
			" before the end of the reference\n" },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.cigar + " " + c.seq);
		BamAlignment const A = record(c.cigar, c.seq);
		EXPECT_EQ(orvanetest::thrownMessage([&] { A.calculateMd(C, ref.data(), c.refAvailable); }, "none"), c.message);
	}
	// a CIGAR that needs fewer read bases leaves its results before the error
	EXPECT_EQ(std::string(C.mdText.begin()), "3");
}

TEST(MdComputation, AuxAsNumber)
{
	BamAlignment A = record("4M", "ACGT");
	// The values show a wrong width or sign: 200 read as a signed byte would be -56, and 60000 as
	// a signed 16-bit number -5536.
	A.putAuxNumber("Xc", 'c', -5);
	A.putAuxNumber("XC", 'C', 200);
	A.putAuxNumber("Xs", 's', -300);
	A.putAuxNumber("XS", 'S', 60000);
	A.putAuxNumber("Xi", 'i', -70000);
	// Kept in an unsigned 32-bit field as 4294967295, which comes back as -1 in the int32_t
	// result.
	A.putAuxNumber("XI", 'I', -1);
	A.putAuxString("XZ", "12");
	// Auxiliary fields are the last part of a BAM record, so bytes appended here become further
	// fields of the same record.
	std::vector<uint8_t> V = orvanetest::bytes(A);
	// a float field 3.75 and -3.75, and a character field
	for (float f : { 3.75f, -3.75f })
	{
		uint32_t u;
		// Copies the bit pattern of the float; the shifts below then write it lowest byte first,
		// as BAM wants, on any host.
		std::memcpy(&u, &f, 4);
		V.insert(V.end(), { 'X', static_cast<uint8_t>(f > 0 ? 'f' : 'g'), 'f' });
		for (int i = 0; i < 4; ++i)
			V.push_back(static_cast<uint8_t>(u >> (8 * i)));
	}
	V.insert(V.end(), { 'X', 'A', 'A', 'z' });
	BamAlignment const B = orvanetest::fromBytes(V);
	struct Case { char const * tag; bool found; int32_t value; };
	// Floats lose their fraction towards zero, so -3.75 gives -3 and not -4. A string field is not
	// parsed, even when it holds digits such as 12.
	std::vector<Case> const cases = {
		{ "Xc", true, -5 }, { "XC", true, 200 }, { "Xs", true, -300 }, { "XS", true, 60000 }, { "Xi", true, -70000 },
		{ "XI", true, -1 }, { "Xf", true, 3 }, { "Xg", true, -3 }, { "XA", true, 'z' }, { "XZ", false, 0 }, { "NM", false, 0 },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.tag);
		int32_t v = 0;
		EXPECT_EQ(B.getAuxAsNumber(c.tag, v), c.found);
		EXPECT_EQ(v, c.value);
	}
}

TEST(MdComputation, MdTokensAndReferenceStretch)
{
	BamAlignment::md_token_array_type T;
	BamAlignment::char_array_type R, S;
	BamAlignment A = record("8M", "ACGTACGT");
	EXPECT_EQ(A.getMdTokens(T), 0u);
	// Lower-case letters come out in upper case, and each deleted base is a token of its own after
	// the ^.
	A.putAuxString("MD", "10a5^ac6");
	uint64_t const n = A.getMdTokens(T);
	EXPECT_EQ(tokenText(T, n), "10,A,5,^,A,C,6");

	BamAlignment B = record("4M", "ACGT");
	B.putAuxString("MD", "2T1");
	// R receives the read bases and S the reference bases. MD 2T1 keeps AC, puts T for the read's
	// G and keeps the last T, which gives ACTT.
	uint64_t const len = B.getReferenceStretch(T, R, S);
	EXPECT_EQ(std::string(S.begin(), S.begin() + len), "ACTT");
	EXPECT_EQ(std::string(R.begin(), R.begin() + 4), "ACGT");
	// tokens left over at the end are no error
	BamAlignment C = record("4M", "ACGT");
	// The MD speaks of five matches while 4M uses four, so one is left over.
	C.putAuxString("MD", "5");
	EXPECT_EQ(C.getReferenceStretch(T, R, S), 4u);
	EXPECT_EQ(std::string(S.begin(), S.begin() + 4), "ACGT");
	// unmapped, or no reference bases: nothing
	EXPECT_EQ(record("4M", "ACGT", TARVIC_ALNIO_FUNMAP).getReferenceStretch(T, R, S), 0u);
	EXPECT_EQ(record("4S", "ACGT").getReferenceStretch(T, R, S), 0u);

	std::string const E = "[E] BamAlignmentDecoderBase::getReferenceStretch: ";
	struct Case { std::string cigar; std::string seq; std::string md; std::string message; };
	// The tokens are used up in step with the CIGAR. With 2M1D2M and 1^A2 the second aligned base
	// already meets the ^; with 2A2 the deletion finds A where ^ should stand. Soft clips count in
	// the final length check, so 4M2S on four bases reports 6 != 4.
	std::vector<Case> const cases = {
		{ "5M", "ACGT", "5", E + "CIGAR field is not consistent with read length\n" },
		{ "4M", "ACGT", "", E + "MD field is not present\n" },
		{ "2M2N2M", "ACGT", "4", E + "unable to handle REF_SKIP operation\n" },
		{ "4M", "ACGT", "3", E + "MD field is not consistent with CIGAR field (reached end of MD while still parsing CIGAR)\n" },
		{ "2M1D2M", "ACGT", "2^", E + "MD field is not consistent with CIGAR field (reached end of MD while still parsing CIGAR)\n" },
		{ "2M1D2M", "ACGT", "1^A2", E + "MD field is not consistent with CIGAR field (expected base, got ^ for deletion)\n" },
		{ "2M1D2M", "ACGT", "2A2", E + "MD field is not consistent with CIGAR field (expected ^ for deletion, got A)\n" },
		{ "2M1D2M", "ACGT", "2^2", E + "MD field is not consistent with CIGAR field (found number while expecting a base)\n" },
		{ "2M2D2M", "ACGT", "2^A^2", E + "MD field is not consistent with CIGAR field (expected base, got ^ for deletion)\n" },
		{ "4M2S", "ACGT", "4", E + "CIGAR is inconsistent with read length (6 != 4)\n" },
		{ "3M", "ACGT", "3", E + "CIGAR is inconsistent with read length (3 != 4)\n" },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.cigar + " " + c.md);
		BamAlignment X = record(c.cigar, c.seq);
		// An empty text in the table means that the record gets no MD field at all.
		if (!c.md.empty())
			X.putAuxString("MD", c.md);
		EXPECT_EQ(orvanetest::thrownMessage([&] { X.getReferenceStretch(T, R, S); }, "none"), c.message);
	}
	// a count where ^ is expected: the message names a NUL byte (so its C text ends there)
	BamAlignment Y = record("2M1D2M", "ACGT");
	// 2M uses two of the three matches, so the deletion meets a count of one instead of ^.
	Y.putAuxString("MD", "3^A1");
	EXPECT_EQ(orvanetest::thrownMessage([&] { Y.getReferenceStretch(T, R, S); }, "none"),
		E + "MD field is not consistent with CIGAR field (expected ^ for deletion, got ");
}

TEST(MdComputation, RoundTripGivesTheUpperCasedReference)
{
	std::mt19937_64 rng(2929);
	std::string const ref = randomReference(rng, 3000, "ACGTACGTACGTacgtN");
	MdStringComputationContext C;
	BamAlignment::md_token_array_type T;
	BamAlignment::char_array_type R, S;
	for (unsigned int t = 0; t < 400; ++t)
	{
		// No N operations here, because getReferenceStretch refuses them.
		RandomAlignment const X = randomAlignment(rng, ref, false);
		SCOPED_TRACE(X.cigar + " at " + std::to_string(X.pos));
		BamAlignment A = record(X.cigar, X.seq);
		A.calculateMd(C, ref.data() + X.pos, ref.size() - X.pos);
		A.putAuxString("MD", C.mdText.begin());
		uint64_t const len = A.getReferenceStretch(T, R, S);
		// Stops the test on a wrong length, since len is used below to cut both texts.
		ASSERT_EQ(len, A.getReferenceLength());
		EXPECT_EQ(std::string(S.begin(), S.begin() + len), upper(ref.substr(X.pos, len)));
	}
}

TEST(MdComputation, EqualsSamtoolsCalmd)
{
	orvanetest::TempDir dir;
	std::mt19937_64 rng(929);
	std::string const ref = randomReference(rng, 5000, "ACGTACGTACGTACGTN");
	{
		std::string fa = ">chr1 test reference\n";
		// FASTA lines must have equal length, except the last, for samtools to index the file.
		for (uint64_t i = 0; i < ref.size(); i += 60)
			fa += ref.substr(i, 60) + "\n";
		orvanetest::writeFile(dir("ref.fa"), fa);
	}
	std::map<std::string, std::pair<std::string, uint64_t> > ours;
	std::string sam = "@HD\tVN:1.6\n@SQ\tSN:chr1\tLN:" + std::to_string(ref.size()) + "\n";
	MdStringComputationContext C;
	for (unsigned int t = 0; t < 500; ++t)
	{
		RandomAlignment const X = randomAlignment(rng, ref, true);
		std::string const name = "r" + std::to_string(t);
		// SAM positions count from 1, hence the + 1 on the zero-based offset.
		sam += name + "\t0\tchr1\t" + std::to_string(X.pos + 1) + "\t60\t" + X.cigar + "\t*\t0\t0\t" + X.seq + "\t"
			+ std::string(X.seq.size(), 'I') + "\n";
		RecordSpec s;
		s.name = name;
		s.pos = static_cast<int32_t>(X.pos);
		s.cigar = X.cigar;
		s.seq = X.seq;
		s.qual = std::string(X.seq.size(), 'I');
		buildRecord(s).calculateMd(C, ref.data() + X.pos, ref.size() - X.pos);
		ours[name] = std::make_pair(std::string(C.mdText.begin()), C.nm);
	}
	orvanetest::writeFile(dir("in.sam"), sam);
	std::string const out = orvanetest::run("samtools calmd " + dir("in.sam") + " " + dir("ref.fa") + " 2>/dev/null");
	uint64_t compared = 0;
	for (std::string const & line : orvanetest::lines(out))
	{
		if (line.empty() || line[0] == '@')
			continue;
		std::istringstream in(line);
		std::string field, name, theirMd;
		// Stays -1 if the line has no NM field, which no computed count can equal.
		int64_t theirNm = -1;
		std::getline(in, name, '\t');
		while (std::getline(in, field, '\t'))
		{
			if (field.rfind("MD:Z:", 0) == 0)
				theirMd = field.substr(5);
			else if (field.rfind("NM:i:", 0) == 0)
				theirNm = std::stoll(field.substr(5));
		}
		SCOPED_TRACE(line);
		// Must come before the lookups with [], which would insert an unknown name and so change
		// the size checked at the end.
		ASSERT_TRUE(ours.count(name));
		EXPECT_EQ(ours[name].first, theirMd);
		EXPECT_EQ(static_cast<int64_t>(ours[name].second), theirNm);
		++compared;
	}
	// Catches a samtools run that failed or dropped records; without it an empty output would
	// pass.
	EXPECT_EQ(compared, ours.size());
}
