/*
 * Reads GTF text into the flat, index-linked arrays of GTFData. Each line goes to a GTFParser,
 * which splits it into columns, picks a handler by the feature column, checks the attributes
 * against the texts of the enclosing records and appends one record. Children are attached to the
 * record pushed last on the level above by raising the end of its child range, so line order
 * carries the nesting. Records hold offsets into the text pool rather than pointers, which leaves
 * the pool free to grow. Chromosome numbers come last, because they need the finished gene array
 * and pool.
 */
#include <tarvic/gtf/GTFData.hpp>

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/PlainOrGzipStream.hpp>
#include <tarvic/trie/Trie.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/util/LineBuffer.hpp>
#include <tarvic/util/TabEntry.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <initializer_list>
#include <limits>
#include <sstream>

namespace
{
	typedef tarvic::gtf::GTFData::range_type range_type;

	std::string text(range_type const & R) { return std::string(R.first, R.second); }

	bool keyIs(range_type const & R, char const * key)
	{
		uint64_t const n = std::strlen(key);
		// Ranges are not NUL-terminated, so the lengths must agree before the bytes are compared;
		// this also keeps "exon_id" from matching "exon".
		return static_cast<uint64_t>(R.second - R.first) == n && std::memcmp(R.first, key, n) == 0;
	}

	// The value of a non-empty run of the digits 0 to 9; false for any other text. A value beyond
	// 64 bits saturates at the largest value and sets overflow.
	bool digitsValue(range_type const & R, uint64_t & v, bool & overflow)
	{
		v = 0;
		overflow = false;
		// Without this test an empty column would read as 0.
		if (R.first == R.second)
			return false;
		for (char const * c = R.first; c != R.second; ++c)
		{
			if (*c < '0' || *c > '9')
				return false;
			uint64_t const d = static_cast<uint64_t>(*c - '0');
			// Tests v * 10 + d for overflow without computing it. With v = 1844674407370955161,
			// the digit 5 still fits and gives exactly 2^64 - 1, while for 6 the bound drops to
			// 1844674407370955160 and the value counts as overflowing.
			if (overflow || v > (std::numeric_limits<uint64_t>::max() - d) / 10)
			{
				// The loop goes on after saturation, so a non-digit further along still makes the
				// whole text invalid.
				overflow = true;
				v = std::numeric_limits<uint64_t>::max();
			}
			else
				v = v * 10 + d;
		}
		return true;
	}

	// The transcript support level: the value when stream extraction of an unsigned number takes
	// the whole text, else -1. A minus sign, which the extraction would wrap into a large value,
	// and values beyond the signed range count as not a plain unsigned number.
	int64_t supportLevel(range_type const & R)
	{
		std::istringstream istr(text(R));
		// White space is skipped before the peek so that a minus sign behind blanks is noticed
		// too.
		istr >> std::ws;
		if (istr.peek() == '-')
			return -1;
		uint64_t v = 0;
		istr >> v;
		// "1" gives 1; "1 x" leaves text unread and "NA" fails the extraction, so both give -1.
		if (!istr || istr.peek() != std::istream::traits_type::eof() || v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
			return -1;
		return static_cast<int64_t>(v);
	}

	// The text of the last line of one level (gene id, transcript id, ...) in a reusable buffer.
	struct CurrentText
	{
		tarvic::autoarray::AutoArray<char> buffer;
		// Bytes of buffer beyond length are left over from longer texts and there is no
		// terminating NUL, so readers must go by length.
		uint64_t length = 0;

		void set(range_type const & R) { length = tarvic::gtf::GTFData::copyString(buffer, R); }
		bool matches(range_type const & R) const
		{
			// A zero length skips memcmp, since the buffer may not have been allocated yet; a text
			// never set therefore matches an empty value.
			return static_cast<uint64_t>(R.second - R.first) == length && (!length || std::memcmp(R.first, buffer.begin(), length) == 0);
		}
		char const * data() const { return buffer.begin(); }
	};

	// What a line does with one attribute key: take its value as the current text (no mismatch
	// message), or require it to equal the current text (else fail with the message and the
	// line). Either way the key counts as present.
	struct AttributeRule
	{
		char const * key;
		CurrentText * text;
		bool * present;
		char const * mismatch;
	};

	// Which of the attributes a line needs were present.
	struct Presence
	{
		bool geneId = false;
		bool geneName = false;
		bool transcriptId = false;
		bool exonId = false;
		bool exonNumber = false;

		void write(std::ostream & out, bool const all) const
		{
			out << "[E] havegeneid=" << geneId << "\n" << "[E] havegenename=" << geneName << "\n";
			if (all)
				out << "[E] havetranscriptid=" << transcriptId << "\n" << "[E] haveexonid=" << exonId << "\n"
					<< "[E] haveexonnumber=" << exonNumber << "\n";
		}
	};

	// The parser's state between lines: splitters, attribute list and current texts are reused.
	struct GTFParser
	{
		tarvic::gtf::GTFData & G;
		// All three splitters take the line start la as their base, both when parsing and when
		// fields are read back, so la must not change between the two.
		tarvic::util::TabEntry<'\t', '"', '\\'> columns;
		tarvic::util::TabEntry<';', '"', '\\'> attributes;
		tarvic::util::TabEntry<' ', '"', '\\'> words;
		std::vector<std::pair<range_type, range_type> > attrs;
		std::vector<range_type> tags;

		// These are copies because they must outlast their line: later lines are compared with
		// them after la and le have moved on.
		CurrentText geneId, geneName, chrName, transcriptId, exonId, exonNumber;
		// Each flag is set only after a record of its level was pushed. The handlers test them
		// before using an index such as next_gene_id - 1, which would wrap around at 0.
		bool haveGene = false;
		bool haveTranscript = false;
		bool haveExon = false;
		// The exon_number the next exon line must carry.
		uint64_t exonCounter = 0;

		char const * la = nullptr;
		char const * le = nullptr;

		explicit GTFParser(tarvic::gtf::GTFData & rG) : G(rG) {}

		// i counts from 1, as GTF columns do; 0 would wrap around.
		range_type column(uint64_t const i) const { return columns.get(i - 1, la); }
		std::string line() const { return std::string(la, le); }

		[[noreturn]] void failWithLine(char const * message) const
		{
			tarvic::exception::TarvicException lme;
			lme.getStream() << message << line() << "\n";
			lme.finish();
			throw lme;
		}

		[[noreturn]] void failWithPresence(char const * message, Presence const & P, bool const all) const
		{
			tarvic::exception::TarvicException lme;
			lme.getStream() << message << line() << "\n";
			// Only the gene line passes all = false: it gets the raw attribute column and the two
			// flags it needs, while exon and CDS lines get all five flags.
			if (!all)
				lme.getStream() << "[E] tag field: " << text(column(9)) << "\n";
			P.write(lme.getStream(), all);
			lme.finish();
			throw lme;
		}

		// Splits column 9 into the (key, value) pairs of its two-field attributes, in order.
		void splitAttributes()
		{
			// The list is reused, so pairs left from the previous line would otherwise be applied
			// to this one. The ranges stored here point into the current line and mean nothing
			// after it.
			attrs.clear();
			range_type const C = column(9);
			attributes.parse(la, C.first, C.second);
			for (uint64_t i = 0; i < attributes.size(); ++i)
			{
				range_type A = attributes.get(i, la);
				// Drops the blank that usually follows a semicolon, so that it does not take part
				// in the split at blanks below. The cast is needed because isspace is undefined
				// for negative char values.
				if (A.first != A.second && std::isspace(static_cast<unsigned char>(*A.first)))
					++A.first;
				words.parse(la, A.first, A.second);
				// Empty pieces and values of several unquoted words are dropped silently; a
				// required key lost this way is reported later as absent by the line's handler.
				if (words.size() != 2)
					continue;
				range_type value = words.get(1, la);
				tarvic::gtf::GTFData::clipQuotes(value);
				attrs.emplace_back(words.get(0, la), value);
			}
		}

		// The text from rla to rle must stay valid until this returns, since columns, attributes
		// and tags refer into it. A skipped line leaves the parser's state alone, so a comment
		// between an exon and its CDS does not break the nesting.
		void handle(char const * const rla, char const * const rle)
		{
			la = rla;
			le = rle;
			if (la == le || *la == '#')
				return;
			columns.parse(la, la, le);
			if (columns.size() <= 7)
				return;

			range_type const feature = column(3);
			if (keyIs(feature, "gene"))
				geneLine();
			else if (keyIs(feature, "transcript"))
				transcriptLine();
			else if (keyIs(feature, "exon"))
				exonLine();
			else if (keyIs(feature, "CDS"))
				cdsLine();
		}

		uint64_t pushId(CurrentText const & T) { return tarvic::gtf::GTFData::pushId(G.Aid, G.Aid_o, T.data(), T.length); }
		void applyRules(std::initializer_list<AttributeRule> rules, std::vector<range_type> * tagValues = nullptr, int64_t * tsl = nullptr);
		void geneLine();
		void transcriptLine();
		void exonLine();
		void cdsLine();
	};

	// Walks the attributes in file order. For a repeated key, a rule without a message keeps the
	// last value, while a rule with one requires every occurrence to match. Tags and support level
	// are collected only when the caller passes a place for them; otherwise they match no rule and
	// are ignored.
	void GTFParser::applyRules(std::initializer_list<AttributeRule> const rules, std::vector<range_type> * tagValues, int64_t * tsl)
	{
		for (auto const & A : attrs)
		{
			if (tagValues && keyIs(A.first, "tag"))
				tagValues->push_back(A.second);
			else if (tsl && keyIs(A.first, "transcript_support_level"))
				*tsl = supportLevel(A.second);
			else
				for (AttributeRule const & R : rules)
					if (keyIs(A.first, R.key))
					{
						if (!R.mismatch)
							R.text->set(A.second);
						else if (!R.text->matches(A.second))
							failWithLine(R.mismatch);
						*R.present = true;
						break;
					}
		}
	}

	void GTFParser::geneLine()
	{
		splitAttributes();
		Presence P;
		applyRules({{"gene_id", &geneId, &P.geneId, nullptr}, {"gene_name", &geneName, &P.geneName, nullptr}});
		if (!(P.geneId && P.geneName))
			failWithPresence("[E] broken gene line: ", P, false);

		chrName.set(column(1));
		// The pushes are separate statements because the order in which constructor arguments are
		// evaluated is unspecified, and the pool order must be fixed.
		uint64_t const geneIdOffset = pushId(geneId);
		uint64_t const chrOffset = pushId(chrName);
		uint64_t const geneNameOffset = pushId(geneName);

		uint64_t const start = tarvic::gtf::GTFData::parseNumber(column(4));
		uint64_t const end = tarvic::gtf::GTFData::parseNumber(column(5));
		bool const strand = tarvic::gtf::GTFData::parseStrand(column(7));

		// Both transcript bounds start at next_transcript_id, an empty range that transcript lines
		// extend. The chromosome index stays open until assignChromosomeIds().
		G.Agene.push(G.next_gene_id, tarvic::gtf::Gene(chrOffset, geneIdOffset, geneNameOffset,
			G.next_transcript_id, G.next_transcript_id, start, end, G.next_gene_id, strand));
		haveGene = true;
	}

	void GTFParser::transcriptLine()
	{
		if (!haveGene)
			failWithLine("[E] transcript line not matching gene meta data ");

		// Stays -1 when the line has no transcript_support_level.
		int64_t tsl = -1;
		tags.clear();
		splitAttributes();
		Presence P;
		applyRules({
			{"gene_id", &geneId, &P.geneId, "[E] transcript not matching gene meta data id "},
			{"gene_name", &geneName, &P.geneName, "[E] transcript not matching gene meta data name "},
			{"transcript_id", &transcriptId, &P.transcriptId, nullptr}}, &tags, &tsl);
		if (!(P.geneId && P.geneName && P.transcriptId))
			failWithLine("[E] broken transcript line: ");
		if (!chrName.matches(column(1)))
			failWithLine("[E] broken transcript line (refseq mismatch with gene): ");

		bool const strand = tarvic::gtf::GTFData::parseStrand(column(7));
		uint64_t const start = tarvic::gtf::GTFData::parseNumber(column(4));
		uint64_t const end = tarvic::gtf::GTFData::parseNumber(column(5));

		uint64_t const idOffset = pushId(transcriptId);
		// Taken before the tags are pushed, so that the range ends up covering just this
		// transcript's tags: with next_tag_id at 5 and two tags it is [5, 7), with none it is
		// empty.
		uint64_t const tagsStart = G.next_tag_id;
		for (range_type const & T : tags)
			G.Atag.push(G.next_tag_id, tarvic::gtf::Tag(tarvic::gtf::GTFData::pushId(G.Aid, G.Aid_o, T.first, T.second - T.first)));

		G.Atranscript.push(G.next_transcript_id, tarvic::gtf::Transcript(idOffset, G.next_exon_id, G.next_exon_id, strand,
			G.next_gene_id - 1, start, end, G.next_transcript_id, tagsStart, G.next_tag_id, tsl));
		// A gene opened when next_transcript_id was 10 has the range [10, 10), which becomes [10,
		// 11) here. The range stays contiguous because transcripts are only appended, and only to
		// the newest gene.
		G.Agene[G.next_gene_id - 1].transcripts_end += 1;
		exonCounter = 1;
		haveTranscript = true;
	}

	void GTFParser::exonLine()
	{
		if (!haveTranscript)
			failWithLine("[E] exon line not matching transcript meta data ");

		splitAttributes();
		Presence P;
		char const * const nameMismatch = "[E] exon not matching transcript meta data name ";
		applyRules({
			{"gene_id", &geneId, &P.geneId, "[E] exon not matching transcript meta data id "},
			{"gene_name", &geneName, &P.geneName, nameMismatch},
			{"transcript_id", &transcriptId, &P.transcriptId, nameMismatch},
			{"exon_id", &exonId, &P.exonId, nullptr},
			{"exon_number", &exonNumber, &P.exonNumber, nullptr}});
		if (!(P.geneId && P.geneName && P.transcriptId && P.exonId && P.exonNumber))
			failWithPresence("[E] broken exon line: ", P, true);

		uint64_t number = 0;
		bool overflow = false;
		// Overflow needs no test of its own: the saturated value fails the sequence check below.
		if (!digitsValue(range_type(exonNumber.data(), exonNumber.data() + exonNumber.length), number, overflow))
			failWithLine("[E] broken exon line (unparsable exon_number): ");
		// The comparison is numeric, so "01" passes as 1; a CDS line of that exon must then also
		// write "01", as it is compared as text.
		if (number != exonCounter)
			failWithLine("[E] broken exon line (exon number out of sequence) ");

		uint64_t const start = tarvic::gtf::GTFData::parseNumber(column(4));
		uint64_t const end = tarvic::gtf::GTFData::parseNumber(column(5));
		bool const strand = tarvic::gtf::GTFData::parseStrand(column(7));
		if (!chrName.matches(column(1)))
			failWithLine("[E] broken exon line (refseq mismatch with transcript): ");

		uint64_t const idOffset = pushId(exonId);
		// The CDS range starts empty at next_cds_id and grows by one with each CDS line that
		// follows.
		G.Aexon.push(G.next_exon_id, tarvic::gtf::Exon(G.next_exon_id, idOffset, start, end, strand,
			G.next_transcript_id - 1, G.next_cds_id, G.next_cds_id));
		G.Atranscript[G.next_transcript_id - 1].exons_end += 1;
		exonCounter += 1;
		haveExon = true;
	}

	void GTFParser::cdsLine()
	{
		if (!haveExon)
			failWithLine("[E] CDS line not matching exon meta data ");

		splitAttributes();
		Presence P;
		char const * const nameMismatch = "[E] CDS not matching exon meta data name ";
		// the exon number is compared as text
		applyRules({
			{"gene_id", &geneId, &P.geneId, "[E] CDS not matching exon meta data id "},
			{"gene_name", &geneName, &P.geneName, nameMismatch},
			{"transcript_id", &transcriptId, &P.transcriptId, nameMismatch},
			{"exon_id", &exonId, &P.exonId, nameMismatch},
			{"exon_number", &exonNumber, &P.exonNumber, nameMismatch}});
		// exon_id is left out on purpose of the test: a CDS line may omit it, but a value that is
		// given has already been compared.
		if (!(P.geneId && P.geneName && P.transcriptId && P.exonNumber))
			failWithPresence("[E] broken CDS line: ", P, true);

		uint64_t const start = tarvic::gtf::GTFData::parseNumber(column(4));
		uint64_t const end = tarvic::gtf::GTFData::parseNumber(column(5));
		bool const strand = tarvic::gtf::GTFData::parseStrand(column(7));
		// Must be digits; a frame of "." throws.
		uint64_t const frame = tarvic::gtf::GTFData::parseNumber(column(8));

		G.ACDS.push(G.next_cds_id, tarvic::gtf::CDS(G.next_cds_id, start, end, strand, frame, G.next_exon_id - 1));
		G.Aexon[G.next_exon_id - 1].cds_end += 1;
	}

	[[noreturn]] void failWithText(char const * message, range_type const & R)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << message << text(R) << "\n";
		lme.finish();
		throw lme;
	}
}

tarvic::gtf::GTFData::GTFData()
: Aid(), Atag(), ACDS(), Aexon(), Atranscript(), Agene(), Vchr(),
  Aid_o(0), next_gene_id(0), next_transcript_id(0), next_exon_id(0), next_cds_id(0), next_tag_id(0)
{
}

tarvic::gtf::GTFData::GTFData(std::string const & fn, int const verbose)
: GTFData()
{
	// PGS reads from ISI, so ISI is declared first and destroyed last.
	tarvic::aio::InputStreamInstance ISI(fn);
	tarvic::lz::PlainOrGzipStream PGS(ISI, 64 * 1024, 64 * 1024);
	parse(PGS, verbose);
}

// Only the counters change: the arrays keep their storage and Vchr its names.
void tarvic::gtf::GTFData::reset()
{
	Aid_o = 0;
	next_gene_id = 0;
	next_transcript_id = 0;
	next_exon_id = 0;
	next_cds_id = 0;
	next_tag_id = 0;
}

void tarvic::gtf::GTFData::parse(std::istream & in, int const verbose)
{
	tarvic::util::LineBuffer LB(in, 1);
	GTFParser parser(*this);
	char const * la = nullptr;
	char const * le = nullptr;
	uint64_t lines = 0;
	uint64_t const progressStep = 1ull << 20;

	while (LB.getline(la, le))
	{
		if (verbose && lines && (lines % progressStep) == 0)
			std::cerr << "[V] processed " << lines << " annotation lines" << std::endl;
		parser.handle(la, le);
		// Counts every line read, comments and ignored features included.
		++lines;
	}

	if (verbose)
	{
		std::cerr << "[V] processed " << lines << " annotation lines" << std::endl;
		std::cerr << "[V] number of genes " << next_gene_id << std::endl;
		std::cerr << "[V] number of transcripts " << next_transcript_id << std::endl;
		std::cerr << "[V] number of exons " << next_exon_id << std::endl;
	}

	// Has to follow the last line, as it works on the complete gene array and takes a pointer into
	// the pool.
	assignChromosomeIds();
}

// Groups the genes by chromosome name, then writes each group's index back. Genes on chr2, chr1,
// chr2 give Vchr = {chr1, chr2} and the indices 1, 0, 1.
void tarvic::gtf::GTFData::assignChromosomeIds()
{
	// Holds the pool's start address, so nothing may be added to Aid while comp is in use.
	GeneChrComparator const comp(Aid.begin());
	// A copy is sorted because transcripts refer to genes by index, and Agene must keep its order.
	// The count bounds the copy, as the array may be longer than its used part.
	std::vector<Gene> sorted(Agene.begin(), Agene.begin() + next_gene_id);
	std::sort(sorted.begin(), sorted.end(), comp);

	Vchr.clear();
	for (uint64_t i = 0; i < sorted.size(); )
	{
		uint64_t j = i + 1;
		while (j < sorted.size() && std::strcmp(comp.get(sorted[i]), comp.get(sorted[j])) == 0)
			++j;
		Vchr.push_back(comp.get(sorted[i]));
		i = j;
	}
	// Strictly increasing names prove that there are no duplicates and that the comparator's order
	// agrees with that of std::string.
	for (uint64_t i = 1; i < Vchr.size(); ++i)
		TARVIC_FATAL_ASSERT(Vchr[i - 1] < Vchr[i]);

	if (Vchr.empty())
		return;

	tarvic::trie::Trie<char> trie;
	trie.insertContainer(Vchr);
	auto const LHT = trie.toLinearHashTrie();
	for (uint64_t i = 0; i < next_gene_id; ++i)
	{
		char const * const name = comp.get(Agene[i]);
		int64_t const id = LHT->searchCompleteNoFailureZ(name);
		// Confirms that the index found by the trie is the name's position in Vchr, on which the
		// stored chr_id depends.
		TARVIC_FATAL_ASSERT(id >= 0 && static_cast<uint64_t>(id) < Vchr.size() && Vchr[id] == name);
		Agene[i].chr_id = static_cast<uint64_t>(id);
	}
}

void tarvic::gtf::GTFData::clipQuotes(range_type & R)
{
	// A lone quote is too short and stays as it is, while a pair of quotes with nothing between
	// becomes an empty range.
	if (R.second - R.first > 1 && R.first[0] == '"' && R.second[-1] == '"')
	{
		++R.first;
		--R.second;
	}
}

// Returns the text's length, which the caller must keep: the buffer only grows and gets no NUL.
uint64_t tarvic::gtf::GTFData::copyString(tarvic::autoarray::AutoArray<char> & buffer, range_type const & R)
{
	uint64_t const n = static_cast<uint64_t>(R.second - R.first);
	if (buffer.size() < n)
		buffer.ensureSize(n);
	std::copy(R.first, R.second, buffer.begin());
	return n;
}

uint64_t tarvic::gtf::GTFData::pushId(tarvic::autoarray::AutoArray<char> & pool, uint64_t & o, char const * s)
{
	return pushId(pool, o, s, std::strlen(s));
}

uint64_t tarvic::gtf::GTFData::pushId(tarvic::autoarray::AutoArray<char> & pool, uint64_t & o, char const * s, uint64_t const n)
{
	uint64_t const offset = o;
	pool.push(o, s, s + n);
	// The NUL lets the text be read from its offset alone. Pushing "G1" into an empty pool returns
	// 0 and moves o to 3, the offset of the next text.
	pool.push(o, '\0');
	return offset;
}

uint64_t tarvic::gtf::GTFData::parseNumber(range_type const & R)
{
	uint64_t v = 0;
	bool overflow = false;
	// a number beyond 64 bits is as unparsable as one with other characters
	if (!digitsValue(R, v, overflow) || overflow)
		failWithText("[E] unable to parse number ", R);
	return v;
}

bool tarvic::gtf::GTFData::parseStrand(range_type const & R)
{
	if (R.second - R.first == 1)
	{
		if (*R.first == '+')
			return true;
		if (*R.first == '-')
			return false;
	}
	// Reached for an empty or longer text and for other characters, "." included. failWithText
	// does not return, so no return value is needed here.
	failWithText("[E] unable to parse strand ", R);
}
