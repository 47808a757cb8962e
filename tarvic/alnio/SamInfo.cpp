/*
 * Turns one line of SAM text into an encoded BAM record. The line overload of parseSamLine splits
 * off the mandatory columns, has the column overload convert and cross-check them, resolves the
 * reference names, encodes the fixed part into buffer and appends the optional fields behind it.
 * Members such as qname, seq and qual are pointers into the input line or into fill buffers of
 * this object, so they are meaningful only while that line stays in memory. The scratch buffers
 * are reused from line to line, so one object can't parse two lines at the same time.
 */
#include <tarvic/alnio/SamInfo.hpp>

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/SamCharacterTables.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/stringFunctions.hpp>

#include <cstring>
#include <iostream>
#include <string>

namespace
{
	[[noreturn]] void samError(std::string const & msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg;
		se.finish();
		throw se;
	}

	// texts from the input are quoted in messages at most 256 characters long
	std::string str(char const * a, char const * e) { return tarvic::util::stringFunctions::quoteForMessage(a, static_cast<uint64_t>(e - a)); }
	std::string str(char const * a, uint64_t n) { return tarvic::util::stringFunctions::quoteForMessage(a, n); }

	char const * const lineprefix = "tarvic::alnio::SamInfo::parseSamLine: ";
}

tarvic::alnio::SamInfo::SamInfo(BamHeader const & header, BamAlignment * rtarget)
: qname(nullptr), qnamedefined(status_absent), qnamelen(0), flag(0),
  rname(nullptr), rnamedefined(status_absent), rnamelen(0), pos(0), mapq(0),
  cigar(nullptr), cigardefined(status_absent), cigarlen(0),
  rnext(nullptr), rnextdefined(status_absent), rnextlen(0), pnext(0), tlen(0),
  seq(nullptr), seqdefined(status_absent), seqlen(0), qualfill(),
  qual(nullptr), qualdefined(status_absent), quallen(0),
  fields(), cigop(), cigopnum(0), seqenc(), refnames(header.getChromosomes()), buffer(128), target(rtarget),
  numparser(), floatstream(), intarray(), floatarray(), seqfill(), warneduncoded(false), linea(nullptr), linee(nullptr)
{
}

int64_t tarvic::alnio::SamInfo::getRefIdForName(char const * a, char const * e) const
{
	return refnames.lookup(a, e);
}

// linea and linee must already be set, because the message quotes the whole line and not just the
// name.
int32_t tarvic::alnio::SamInfo::lookupRef(char const * a, uint64_t const n, char const * what) const
{
	int64_t const id = getRefIdForName(a, a + n);
	if (id < 0)
		samError(std::string(lineprefix) + what + " " + str(a, n) + " is not a reference sequence of the header in line " + str(linea, linee) + "\n");
	return static_cast<int32_t>(id);
}

// Collects number and operator pairs in cigop[0] to cigop[cigopnum - 1]: 10M2I gives (0, 10) and
// (1, 2). An empty range gives no operations and no error.
void tarvic::alnio::SamInfo::parseCigar(char const * a, char const * e)
{
	// Maps an operator character to its BAM operation code, with -1 for everything else. The macro
	// X only shortens the rows; the operator letter X itself has code 8.
	static int const opcode[256] = {
		#define X -1
		X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X, X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,
		X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X, X,X,X,X,X,X,X,X,X,X,X,X,X,7,X,X,
		X,X,X,X,2,X,X,X,5,1,X,X,X,0,3,X, 6,X,X,4,X,X,X,X,8,X,X,X,X,X,X,X,
		X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X, X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,
		X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X, X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,
		X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X, X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,
		X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X, X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,
		X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X, X,X,X,X,X,X,X,X,X,X,X,X,X,X,X,X
		#undef X
	};
	// BAM keeps an operation length in 28 bits
	uint64_t const maxlen = (static_cast<uint64_t>(1) << 28) - 1;

	cigopnum = 0;
	char const * p = a;
	while (p != e)
	{
		if (!(*p >= '0' && *p <= '9'))
			samError("tarvic::alnio::SamInfo::parseCigar: invalid cigar string " + str(a, e) + " (number expected)\n");
		uint64_t len = 0;
		bool toolong = false;
		while (p != e && *p >= '0' && *p <= '9')
		{
			// len stops growing once it passes the limit, so a long run of digits cannot wrap
			// around. The digits are still skipped, so a missing or unknown operator is reported
			// ahead of the excessive length.
			if (!toolong)
			{
				len = len * 10 + static_cast<uint64_t>(*p - '0');
				toolong = len > maxlen;
			}
			++p;
		}
		if (p == e)
			samError("tarvic::alnio::SamInfo::parseCigar: invalid cigar string " + str(a, e) + " (string ends on number)\n");
		// The cast keeps characters above 0x7F from becoming negative indices where char is
		// signed.
		int const op = opcode[static_cast<uint8_t>(*p)];
		if (op < 0)
			samError(std::string("tarvic::alnio::SamInfo::parseCigar: invalid cigar operator ") + *p + "\n");
		if (toolong)
			samError("tarvic::alnio::SamInfo::parseCigar: invalid cigar string " + str(a, e) + " (operation length exceeds 268435455)\n");
		++p;
		// The vector doubles when full and is not shrunk, so its size is a capacity. Entries from
		// cigopnum on may be left from an earlier line and must not be read.
		if (cigopnum == cigop.size())
			cigop.resize(cigop.size() ? 2 * cigop.size() : 16);
		cigop[cigopnum++] = std::pair<int, int>(op, static_cast<int>(len));
	}
}

// Expects eleven filled columns. All of them are converted before the numbered checks start, so a
// malformed TLEN is reported ahead of an invalid RNAME. Results stay in the members; neither
// buffer nor the target is touched here.
void tarvic::alnio::SamInfo::parseSamLine(Column const * c)
{
	SamCharacterTables const & T = SamCharacterTables::get();

	qname = c[0].a; qnamelen = c[0].size(); parseStringField(c[0], qnamedefined);
	flag = parseNumberField(c[1], "flag");
	rname = c[2].a; rnamelen = c[2].size(); parseStringField(c[2], rnamedefined);
	pos = parseNumberField(c[3], "pos");
	mapq = parseNumberField(c[4], "mapq");
	cigar = c[5].a; cigarlen = c[5].size(); parseStringField(c[5], cigardefined);
	rnext = c[6].a; rnextlen = c[6].size(); parseStringField(c[6], rnextdefined);
	pnext = parseNumberField(c[7], "pnext");
	tlen = parseNumberField(c[8], "tlen");
	// An absent sequence gets length 0 although its column holds one character, so the * is not
	// counted or encoded as a base.
	seq = c[9].a; parseStringField(c[9], seqdefined); seqlen = seqdefined ? c[9].size() : 0;
	qual = c[10].a; parseStringField(c[10], qualdefined); quallen = qualdefined ? c[10].size() : 0;

	// 1. RNEXT "=" takes RNAME
	if (rnextdefined && rnextlen == 1 && rnext[0] == '=')
	{
		// This must precede the RNEXT checks and the reference lookup, which would otherwise see
		// "=" as a name. When RNAME is *, RNEXT becomes absent too.
		rnext = rname;
		rnextlen = rnamelen;
		rnextdefined = rnamedefined;
	}
	// 2. absent qualities: 0xFF bytes
	if (seqdefined && !qualdefined)
	{
		// The fill bytes are the same for every line, so the array is replaced only for a longer
		// sequence and a shorter one uses its front part. The line overload recognises the 0xFF in
		// the first byte and then applies no quality offset.
		if (qualfill.size() < seqlen)
		{
			qualfill = tarvic::autoarray::AutoArray<char>(seqlen, false);
			std::memset(qualfill.begin(), 0xFF, seqlen);
		}
		qual = qualfill.begin();
	}
	// 3. CIGAR
	if (cigardefined)
		parseCigar(cigar, cigar + cigarlen);
	else
		cigopnum = 0;
	// 4. FLAG (bit 0x8000 is an ordinary flag bit in text, as other readers take it)
	if (flag < 0 || flag > 0xFFFF)
		samError(std::string(lineprefix) + "invalid flag " + std::to_string(flag) + "\n");
	// 5. RNAME
	if (rnamedefined)
	{
		if (!rnamelen)
			samError(std::string(lineprefix) + "invalid empty rname field\n");
		bool ok = T.rnameFirst[static_cast<uint8_t>(rname[0])];
		for (uint64_t i = 1; ok && i < rnamelen; ++i)
			ok = T.rnameOther[static_cast<uint8_t>(rname[i])];
		if (!ok)
			samError(std::string(lineprefix) + "invalid rname field " + str(rname, rnamelen) + "\n");
	}
	// 6., 7.
	if (pos < 0)
		samError(std::string(lineprefix) + "invalid pos field " + std::to_string(pos) + "\n");
	if (mapq < 0 || mapq > 255)
		samError(std::string(lineprefix) + "invalid mapq field " + std::to_string(mapq) + "\n");
	// 8. RNEXT
	if (rnextdefined)
	{
		if (!rnextlen)
			samError(std::string(lineprefix) + "invalid empty rnext field\n");
		bool ok = T.rnameFirst[static_cast<uint8_t>(rnext[0])];
		for (uint64_t i = 1; ok && i < rnextlen; ++i)
			ok = T.rnameOther[static_cast<uint8_t>(rnext[i])];
		if (!ok)
			samError(std::string(lineprefix) + "invalid rnext field " + str(rnext, rnextlen) + " length " + std::to_string(rnextlen) + "\n");
	}
	// 9., 10.
	if (pnext < 0)
		samError(std::string(lineprefix) + "invalid pnext field " + std::to_string(pnext) + "\n");
	// parseNumberField lets -2147483648 through, which is one below the smallest TLEN that SAM
	// allows.
	if (tlen == INT32_MIN)
		samError(std::string(lineprefix) + "invalid tlen field " + std::to_string(tlen) + "\n");
	// 11. SEQ
	if (seqdefined)
	{
		// seqenc gives 16 for a letter without a BAM code. The finding is only noted in the loop,
		// so the sequence is copied just for lines that need it, and after every letter has passed
		// the class check.
		bool uncoded = false;
		for (uint64_t i = 0; i < seqlen; ++i)
		{
			if (!T.seq[static_cast<uint8_t>(seq[i])])
				samError(std::string(lineprefix) + "invalid sequence string " + str(seq, seqlen) + "\n");
			uncoded = uncoded || seqenc[seq[i]] == 16;
		}
		if (uncoded)
			mapUncodedBases();
	}
	// 12. QUAL
	if (qualdefined)
		for (uint64_t i = 0; i < quallen; ++i)
			if (!T.qual[static_cast<uint8_t>(qual[i])])
				samError(std::string(lineprefix) + "invalid base quality string " + str(qual, quallen) + "\n");
	// SAM requires QUAL "*" when SEQ is "*"; dropping the qualities would lose data silently
	if (!seqdefined && qualdefined)
		samError(std::string(lineprefix) + "quality string " + str(qual, quallen) + " given for absent sequence (QUAL must be * when SEQ is *)\n");
	// 13.
	if (seqdefined && qualdefined && seqlen != quallen)
		samError(std::string(lineprefix) + "sequence length " + std::to_string(seqlen) + " does not match length of quality string " + std::to_string(quallen) + "\n");
	// 14. query length by CIGAR
	if (cigardefined && seqdefined && ((flag & 0x300) != 0x300) && !(flag & 0x4))
	{
		// Adds up the operations that consume query bases: M (0), I (1), S (4), = (7) and X (8).
		// For 5S10M2D3I the sum is 5 + 10 + 3 = 18, which must equal the sequence length. Records
		// with flag bit 0x4 are exempt, as are those with both bits of 0x300 set; one of these two
		// bits alone does not exempt a record.
		uint64_t sum = 0;
		for (uint64_t i = 0; i < cigopnum; ++i)
			switch (cigop[i].first)
			{
				case 0: case 1: case 4: case 7: case 8:
					sum += static_cast<uint64_t>(cigop[i].second);
					break;
				default:
					break;
			}
		if (sum != seqlen)
			samError(std::string(lineprefix) + "invalid cigar string " + str(cigar, cigarlen) + " for sequence " + str(seq, seqlen)
				+ " (sum " + std::to_string(sum) + " over match,ins,softclip,equal,diff does not match length of query sequence "
				+ std::to_string(seqlen) + " flags=" + BamAlignmentDecoderBase::flagsToString(static_cast<uint32_t>(flag)) + ")\n");
	}
}

// Returns false when the text does not start with a number; otherwise rest tells whether
// characters are left behind it. "1.5;" gives f = 1.5 and rest = true, which the callers treat as
// an error.
bool tarvic::alnio::SamInfo::parseFloat(char const * a, char const * e, float & f, bool & rest)
{
	// The stream is reused, and the end-of-file or failure state of the previous value would make
	// the next extraction fail if it were not cleared.
	floatstream.clear();
	floatstream.str(std::string(a, e));
	floatstream >> f;
	// Reading up to the end of the text sets only the end-of-file bit, which this test ignores, so
	// a plain number passes.
	if (!floatstream)
		return false;
	rest = floatstream.peek() != std::char_traits<char>::eof();
	return true;
}

// p points just behind the subtype letter, so a comma must introduce each element: for B:c,1,2 the
// scan starts at ",1,2". The elements are gathered first and then written by one call. With
// nothing behind the subtype the loop does not run and an empty array is written.
template<typename N, char subtype>
void tarvic::alnio::SamInfo::parseNumberArray(char const * fa, char const * fe, char const * p)
{
	intarray.clear();
	floatarray.clear();
	while (p != fe)
	{
		if (*p != ',')
			samError("tarvic::alnio::SamInfo::parseNumberArray: malformed optional field (unexpected non , character) " + str(fa, fe));
		++p;
		char const * q = p;
		while (q != fe && *q != ',')
			++q;
		if constexpr (subtype == 'f')
		{
			float f = 0;
			bool rest = false;
			if (!parseFloat(p, q, f, rest))
				samError("tarvic::alnio::SamInfo::parseNumberArray: malformed optional field (unparsable floating point number) " + str(fa, fe));
			if (rest)
				samError("tarvic::alnio::SamInfo::parseNumberArray: malformed optional field (additional data after float number) " + str(fa, fe));
			// Only one of the two vectors is filled in a given instantiation. intarray has 64-bit
			// elements, so it can hold the values of the signed and the unsigned subtypes alike.
			floatarray.push_back(f);
		}
		else if constexpr (std::is_signed_v<N>)
			intarray.push_back(numparser.parseSignedNumber<N>(p, q));
		else
			intarray.push_back(numparser.parseUnsignedNumber<N>(p + (p != q && *p == '+'), q));
		p = q;
	}
	if constexpr (subtype == 'f')
		BamAlignmentEncoderBase::putAuxNumberArray(buffer, fa, subtype, floatarray);
	else
		BamAlignmentEncoderBase::putAuxNumberArray(buffer, fa, subtype, intarray);
}

// Appends one field to buffer, so the fixed part of the record must have been encoded before. The
// characters at fa are the two-letter tag, and fa[3] selects how the value is checked and stored.
void tarvic::alnio::SamInfo::parseAuxField(char const * fa, char const * fe)
{
	SamCharacterTables const & T = SamCharacterTables::get();
	auto const isalpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
	auto const isdigit = [](char c) { return c >= '0' && c <= '9'; };

	// The length test comes first because it makes fa[0] to fa[4] readable. Five characters are
	// enough here, as in "XX:Z:" with an empty value; the types that need a value check for it
	// themselves.
	if (fe - fa < 5 || !isalpha(fa[0]) || !(isalpha(fa[1]) || isdigit(fa[1])) || fa[2] != ':' || fa[4] != ':')
		samError(std::string(lineprefix) + "malformed optional field " + str(fa, fe) + "\n");

	char const * va = fa + 5;
	char const * ve = fe;
	// the field text, built only for a message
	auto const field = [fa, fe]() { return str(fa, fe); };

	switch (fa[3])
	{
		case 'A':
			if (ve - va != 1)
				samError(std::string(lineprefix) + "malformed optional field (length of character field is not 1) " + field());
			if (static_cast<uint8_t>(*va) < 0x21 || static_cast<uint8_t>(*va) > 0x7E)
				samError(std::string(lineprefix) + "malformed optional field (character field holds no printable character) " + field());
			BamAlignmentEncoderBase::putAuxNumber(buffer, fa, 'A', *va);
			break;
		case 'i':
			if (va == ve)
				samError(std::string(lineprefix) + "malformed optional field (length of number is zero)" + field());
			// The sign selects the stored type, which widens the accepted range to -2147483648
			// through 4294967295: -5 is written as 'i', while 3000000000 fits only 'I'.
			if (*va == '-')
				BamAlignmentEncoderBase::putAuxNumber(buffer, fa, 'i', numparser.parseSignedNumber<int32_t>(va, ve));
			else
				// SAM allows a leading '+'
				BamAlignmentEncoderBase::putAuxNumber(buffer, fa, 'I', numparser.parseUnsignedNumber<uint32_t>(va + (*va == '+'), ve));
			break;
		case 'f':
		{
			float f = 0;
			bool rest = false;
			if (!parseFloat(va, ve, f, rest))
				samError(std::string(lineprefix) + "malformed optional field (unparsable float number) " + field());
			if (rest)
				samError(std::string(lineprefix) + "malformed optional field (additional data after float number) " + field());
			BamAlignmentEncoderBase::putAuxNumber(buffer, fa, 'f', f);
			break;
		}
		case 'Z':
			for (char const * p = va; p != ve; ++p)
				if (!T.zchar[static_cast<uint8_t>(*p)])
					samError(std::string(lineprefix) + "malformed optional field (string field with invalid character) " + field());
			BamAlignmentEncoderBase::putAuxString(buffer, fa, va, ve);
			break;
		case 'H':
			for (char const * p = va; p != ve; ++p)
				if (!T.hex[static_cast<uint8_t>(*p)])
					samError(std::string(lineprefix) + "malformed optional field (hex field with invalid character) " + field());
			BamAlignmentEncoderBase::putAuxHexString(buffer, fa, va, ve);
			break;
		case 'B':
			if (va == ve)
				samError(std::string(lineprefix) + "malformed optional field (array data type missing) " + field());
			// Each case pairs the subtype letter with the C++ type that bounds its elements, and
			// va + 1 leaves the scan at the first comma.
			switch (*va)
			{
				case 'c': parseNumberArray<int8_t, 'c'>(fa, fe, va + 1); break;
				case 'C': parseNumberArray<uint8_t, 'C'>(fa, fe, va + 1); break;
				case 's': parseNumberArray<int16_t, 's'>(fa, fe, va + 1); break;
				case 'S': parseNumberArray<uint16_t, 'S'>(fa, fe, va + 1); break;
				case 'i': parseNumberArray<int32_t, 'i'>(fa, fe, va + 1); break;
				case 'I': parseNumberArray<uint32_t, 'I'>(fa, fe, va + 1); break;
				case 'f': parseNumberArray<float, 'f'>(fa, fe, va + 1); break;
				default:
					samError(std::string(lineprefix) + "malformed optional field (unknown array data type) " + field());
			}
			break;
		default:
			samError(std::string(lineprefix) + "malformed optional field (unknown type) " + field());
	}
}

void tarvic::alnio::SamInfo::mapUncodedBases()
{
	// The SAM sequence class holds letters (U, E, ., ...) that BAM has no 4-bit code for; like
	// other readers, store them as N and say so once for this input.
	seqfill.assign(seq, seq + seqlen);
	for (auto & c : seqfill)
		if (seqenc[c] == 16)
		{
			if (!warneduncoded)
			{
				std::cerr << "[W] tarvic::alnio::SamInfo::parseSamLine: sequence of read " << str(qname, qnamelen)
					<< " holds the letter " << c << ", which has no BAM base code; such letters are stored as N"
					<< " (this warning is given once)" << std::endl;
				warneduncoded = true;
			}
			c = 'N';
		}
	// From here on seq points into seqfill instead of the input line, which is const and cannot be
	// changed in place. Letters are replaced one for one, so seqlen and the comparison with the
	// quality length still hold.
	seq = seqfill.data();
}

void tarvic::alnio::SamInfo::parseSamLine(char const * a, char const * e)
{
	// a CRLF line end: the carriage return belongs to no field
	if (e != a && e[-1] == '\r')
		--e;
	// Stored before any check runs, since lookupRef quotes the line from these members.
	linea = a;
	linee = e;

	char const * p = a;
	unsigned int n = 0;
	// Empty columns between two tabs count, but a tab at the very end opens no further column: ten
	// columns and a final tab give n = 10 and are refused. After eleven columns p stands at the
	// first optional field, where the later loop continues.
	while (n < 11 && p != e)
	{
		char const * q = p;
		while (q != e && *q != '\t')
			++q;
		fields[n].a = p;
		fields[n].e = q;
		++n;
		p = (q == e) ? e : q + 1;
	}
	if (n < 11)
		samError(std::string(lineprefix) + "defect SAM line (less than 11 columns): " + str(a, e));

	parseSamLine(&fields[0]);
	// BAM stores the name length in one byte and includes the terminating zero, so 254 characters
	// give 255 and fit, while 255 give 256 and do not.
	if (qnamelen + 1 >= 256)
		samError(std::string(lineprefix) + "read name " + str(qname, qnamelen) + " is too long (at most 254 characters)\n");

	// BAM uses the reference index -1 for "no reference", so an absent name skips the lookup,
	// which would refuse it.
	int32_t const refid = rnamedefined ? lookupRef(rname, rnamelen, "rname") : -1;
	int32_t const nextrefid = rnextdefined ? lookupRef(rnext, rnextlen, "rnext") : -1;

	// Text qualities carry an offset of 33, so 'I' (73) stands for quality 40; the 0xFF bytes for
	// absent qualities must go in unchanged. Testing seqlen first avoids reading qual[0] when
	// there is no base and the fill array may be empty.
	uint8_t const qualoffset = (seqlen != 0 && static_cast<uint8_t>(qual[0]) == 0xFF) ? 0 : 33;
	// SAM positions count from 1 and BAM positions from 0, so POS 100 is passed as 99 and the
	// unset value 0 becomes -1. The same holds for PNEXT.
	BamAlignmentEncoderBase::encodeAlignment(buffer, seqenc, qname, static_cast<uint32_t>(qnamelen),
		refid, pos - 1, static_cast<uint32_t>(mapq), static_cast<uint32_t>(flag),
		cigop.begin(), static_cast<uint32_t>(cigopnum), nextrefid, pnext - 1, static_cast<uint32_t>(tlen),
		seq, static_cast<uint32_t>(seqlen), qual, qualoffset, true);

	// optional fields
	while (p != e)
	{
		// An empty field between two tabs reaches parseAuxField and fails its length test, while a
		// single tab at the end of the line yields no field.
		char const * q = p;
		while (q != e && *q != '\t')
			++q;
		parseAuxField(p, q);
		p = (q == e) ? e : q + 1;
	}

	// This has to stay the last step: every check above can throw, and the target must not change
	// before all of them have passed. buffer receives the target's former storage for use with the
	// next line.
	target->recordLength = buffer.swapBuffer(target->data);
}
