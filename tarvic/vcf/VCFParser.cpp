/*
 * Takes the header of a VCF text into memory, then hands out data lines one at a time. The
 * constructor runs setup, which sorts the meta lines into four groups and two plain text areas and
 * puts the first line it can't use back into the line buffer, where reading of the data lines
 * begins. A group keeps its lines in one growing text array and its fields as offsets into that
 * array; the print and contig name methods work from these. Contig lines can be added or replaced
 * at any time before printing.
 */
#include <tarvic/vcf/VCFParser.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/trie/Trie.hpp>

#include <algorithm>
#include <cstring>

namespace
{
	[[noreturn]] void fail(std::string const & text)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << text << std::endl;
		se.finish();
		throw se;
	}
}

// The position of a kind here is also its group_index, so this order and the enum must agree.
std::string const tarvic::vcf::VCFParser::groupKinds[4] = { "contig", "INFO", "FORMAT", "FILTER" };

void tarvic::vcf::VCFParser::appendText(tarvic::autoarray::AutoArray<char> & A, uint64_t & used, char const * a, char const * e)
{
	A.push(used, a, e);
	A.push(used, '\n');
}

std::ostream & tarvic::vcf::VCFParser::printArea(std::ostream & out, tarvic::autoarray::AutoArray<char> const & A, uint64_t const used)
{
	return out.write(A.begin(), used);
}

// Text, offsets and entries have to go together, because an entry is only a view of offsets into
// the text.
void tarvic::vcf::VCFParser::MetaGroup::reset()
{
	text.resize(0);
	textUsed = 0;
	offsets.resize(0);
	offsetsUsed = 0;
	entries.clear();
}

void tarvic::vcf::VCFParser::MetaGroup::push(char const * la, char const * le, char const * fa, char const * fe)
{
	uint64_t const lineStart = textUsed;
	appendText(text, textUsed, la, le);
	// The copy is located only after appendText, because growing the array may move it. The field
	// range is then carried over by its distance from the line start: in "##INFO=<ID=DP>" the
	// fields begin 8 characters in, in the input line as in the copy.
	char const * const copy = text.begin() + lineStart;
	comma_entry_type E(offsets, offsetsUsed);
	// Offsets count from the start of the whole text, not of this line, so they stay right when
	// later lines make the array grow; readers pass base() to turn them into pointers.
	E.parse(text.begin(), copy + (fa - la), copy + (fe - la), false);
	offsetsUsed += E.size();
	entries.push_back(E);
}

std::ostream & tarvic::vcf::VCFParser::MetaGroup::print(std::ostream & out) const
{
	return out.write(text.begin(), textUsed);
}

tarvic::vcf::VCFParser::VCFParser(std::istream & rin)
: in(rin, 64 * 1024, 64 * 1024), lines(in, 1)
{
	setup(lines);
}

void tarvic::vcf::VCFParser::setup(tarvic::util::LineBuffer & LB)
{
	char const * a = nullptr;
	char const * e = nullptr;

	// meta lines
	while (LB.getline(a, e))
	{
		if (!(e - a >= 2 && a[0] == '#' && a[1] == '#'))
		{
			LB.putback(a);
			break;
		}
		// Without a '=' the kind is the whole rest of the line, so "##contig" is still recognised
		// as a contig line and refused below.
		char const * const eq = std::find(a + 2, e, '=');
		std::string const kind(a + 2, eq);
		int64_t const g = std::find(groupKinds, groupKinds + 4, kind) - groupKinds;
		if (g < 4)
		{
			// The tests run from left to right, so eq[1] is read only when it lies inside the
			// line. "##INFO=<>" passes with an empty field range.
			if (eq == e || eq + 1 == e || eq[1] != '<' || e[-1] != '>' || eq + 2 > e - 1)
				fail("[E] malformed " + kind + " line");
			groups[g].push(a, e, eq + 2, e - 1);
		}
		else if (kind == "source")
			appendText(sourceText, sourceUsed, a, e);
		else
			appendText(restText, restUsed, a, e);
	}

	// the "#" header line
	while (LB.getline(a, e))
	{
		if (!(e - a >= 1 && a[0] == '#'))
		{
			LB.putback(a);
			break;
		}
		// The first loop has taken all leading "##" lines, so one seen here follows the "#" line
		// and is refused, as is a lone "#".
		if (e - a == 1 || a[1] == '#')
			fail("[E] malformed header line " + std::string(a, e));
		if (headerLineCount)
			fail("[E] extraneous header line " + std::string(a, e));
		headerLine = std::string(a, e) + "\n";
		headerLineCount = 1;
		// The fields start behind the '#' and end before the '\n' added above; their offsets count
		// from the '#'.
		headerFields.parse(headerLine.data(), headerLine.data() + 1, headerLine.data() + headerLine.size() - 1);
	}
}

// Takes its line straight from the line buffer and does not look at peeked, so a line held by
// peekEntry is not given out here. Read a parser either through this method or through the
// peekEntry pair.
std::pair<bool, char const *> tarvic::vcf::VCFParser::readEntry(tab_entry_type & T)
{
	char const * a = nullptr;
	char const * e = nullptr;
	if (!lines.getline(a, e))
		return std::pair<bool, char const *>(false, nullptr);
	if (a == e)
		fail("[E] malformed empty line ");
	if (*a == '#')
		fail("[E] malformed line in data part: " + std::string(a, e));
	T.parse(a, a, e);
	// Callers index fields 0 to 7 without a check of their own, as the filters do with T[7], and
	// rely on this test.
	if (T.size() < 8)
		fail("[E] malformed short data line: " + std::string(a, e));
	return std::pair<bool, char const *>(true, a);
}

std::pair<tarvic::vcf::VCFParser::tab_entry_type const *, char const *> tarvic::vcf::VCFParser::peekEntry()
{
	// A line already held is returned again, so repeated peeks do not advance the input.
	if (!peeked)
	{
		std::pair<bool, char const *> const P = readEntry(dataFields);
		if (!P.first)
			return std::pair<tab_entry_type const *, char const *>(nullptr, nullptr);
		peeked = true;
		peekLine = P.second;
	}
	return std::pair<tab_entry_type const *, char const *>(&dataFields, peekLine);
}

std::pair<tarvic::vcf::VCFParser::tab_entry_type const *, char const *> tarvic::vcf::VCFParser::readEntry()
{
	std::pair<tab_entry_type const *, char const *> const P = peekEntry();
	// Clearing the flag is what consumes the line: dataFields and the text keep their content
	// until the next read. At the end of the input the pair is null and the flag was not set.
	peeked = false;
	return P;
}

std::ostream & tarvic::vcf::VCFParser::printText(std::ostream & out) const
{
	printRESTText(out);
	printSourceText(out);
	printContigText(out);
	printINFOText(out);
	printFORMATText(out);
	printFILTERText(out);
	return printHeaderText(out);
}

// For the fields ID=a,ID=b the result is "a" with last false and "b" with last true. id is left
// untouched when false is returned.
bool tarvic::vcf::VCFParser::findId(MetaGroup const & G, comma_entry_type const & E, bool const last, std::pair<char const *, char const *> & id)
{
	bool found = false;
	for (uint64_t i = 0; i < E.size(); ++i)
	{
		std::pair<char const *, char const *> const F = E.get(i, G.base());
		if (beginsWithId(F.first, F.second))
		{
			id = std::make_pair(F.first + 3, F.second);
			found = true;
			if (!last)
				break;
		}
	}
	return found;
}

// Fills both arrays from their start and returns the number of names. Each name is followed by a
// zero byte that its offsets leave out: contigs "1" and "MT" give (0,1) and (2,4).
uint64_t tarvic::vcf::VCFParser::getContigNames(tarvic::autoarray::AutoArray<char> & names, tarvic::autoarray::AutoArray<offset_type> & offsets) const
{
	MetaGroup const & G = groups[group_contig];
	uint64_t namesUsed = 0;
	uint64_t offsetsUsed = 0;
	for (auto const & E : G.entries)
	{
		std::pair<char const *, char const *> id;
		if (!findId(G, E, true, id))
			fail("[E] VCFParser::getContigNames: contig has no id");
		uint64_t const from = namesUsed;
		names.push(namesUsed, id.first, id.second);
		offsets.push(offsetsUsed, offset_type(from, namesUsed));
		names.push(namesUsed, '\0');
	}
	return offsetsUsed;
}

std::vector<std::string> tarvic::vcf::VCFParser::getContigNames() const
{
	tarvic::autoarray::AutoArray<char> names;
	tarvic::autoarray::AutoArray<offset_type> offsets;
	uint64_t const n = getContigNames(names, offsets);
	std::vector<std::string> V;
	for (uint64_t i = 0; i < n; ++i)
		V.push_back(std::string(names.begin() + offsets[i].first, names.begin() + offsets[i].second));
	return V;
}

std::pair<std::vector<std::string>, tarvic::vcf::VCFParser::trie_ptr_type> tarvic::vcf::VCFParser::getContigNamesAndTrie() const
{
	std::vector<std::string> V = getContigNames();
	tarvic::trie::Trie<char> T;
	T.insertContainer(V);
	trie_ptr_type P(T.toLinearHashTrie<uint32_t>().release());
	return std::make_pair(std::move(V), P);
}

std::string tarvic::vcf::VCFParser::getContigLine(std::string const & name, uint64_t const length)
{
	return "##contig=<ID=" + name + ",length=" + std::to_string(length) + ">";
}

void tarvic::vcf::VCFParser::pushContig(char const * la, char const * le, char const * fa, char const * fe)
{
	groups[group_contig].push(la, le, fa, fe);
}

void tarvic::vcf::VCFParser::pushContigLine(std::string const & name, uint64_t const length)
{
	std::string const line = getContigLine(name, length);
	char const * const a = line.data();
	// The first '<' belongs to the fixed start of the line and the last '>' is its final
	// character, so such characters inside a name do no harm here. The group copies the text, so
	// the local string may go away afterwards.
	pushContig(a, a + line.size(), a + line.find('<') + 1, a + line.rfind('>'));
}

void tarvic::vcf::VCFParser::pushChromosomeVector(std::vector<tarvic::alnio::Chromosome> const & V)
{
	for (auto const & C : V)
		pushChromosome(C);
}

void tarvic::vcf::VCFParser::setChromosomeVector(std::vector<tarvic::alnio::Chromosome> const & V)
{
	resetContig();
	pushChromosomeVector(V);
}
