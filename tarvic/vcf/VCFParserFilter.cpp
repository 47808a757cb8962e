// The filter and prefix operations of VCFParser: keep listed FORMAT keys, INFO keys or FILTER
// flags, or put a prefix before every contig name.
#include <tarvic/vcf/VCFParser.hpp>
#include <tarvic/trie/Trie.hpp>
#include <tarvic/vcf/VCFLineWriter.hpp>

#include <algorithm>
#include <set>

namespace
{
	typedef tarvic::vcf::VCFParser::trie_type trie_type;

	// Names are numbered from 0, so the test has to include 0; otherwise the first listed name
	// would never match.
	bool matches(trie_type const & trie, char const * a, char const * e)
	{
		return trie.searchCompleteNoFailure(a, e) >= 0;
	}

	// field i of a data line that T split, as a pointer pair
	std::pair<char const *, char const *> field(tarvic::vcf::VCFParser::tab_entry_type const & T, uint64_t const i, char const * L)
	{
		return T.get(i, L);
	}
}

std::vector<std::string> tarvic::vcf::VCFParser::splitFilter(std::string const & filter)
{
	tarvic::util::TabEntry<';', '"', '\\'> E;
	E.parse(filter.data(), filter.data(), filter.data() + filter.size());
	std::vector<std::string> V;
	for (uint64_t i = 0; i < E.size(); ++i)
		V.push_back(E.getString(i, filter.data()));
	return V;
}

tarvic::vcf::VCFParser::trie_ptr_type tarvic::vcf::VCFParser::makeNameTrie(std::vector<std::string> const & names)
{
	// each name goes in once, numbered by its first position: the trie reports a word inserted
	// with two numbers as absent, and a name given twice should still match
	tarvic::trie::Trie<char> T;
	std::set<std::string> seen;
	// For the names DP, GQ, DP the trie gets DP with 0 and GQ with 1, and the third is skipped.
	for (uint64_t i = 0; i < names.size(); ++i)
		if (seen.insert(names[i]).second)
			T.insert(names[i], static_cast<int64_t>(i));
	return trie_ptr_type(T.toLinearHashTrie<uint32_t>().release());
}

std::ostream & tarvic::vcf::VCFParser::runFilterSamples(std::istream & in, std::ostream & out, std::string const & filter)
{
	return runFilterSamples(in, out, splitFilter(filter));
}

// Keeps the listed keys of the FORMAT column and the values at the same positions in each sample
// column. The header is printed unchanged, so lines describing dropped keys stay in it. It goes
// directly to out and must be complete before the line writer, which shares that stream, first
// flushes.
std::ostream & tarvic::vcf::VCFParser::runFilterSamples(std::istream & in, std::ostream & out, std::vector<std::string> const & names)
{
	trie_ptr_type const trie = makeNameTrie(names);
	VCFParser P(in);
	P.printText(out);

	VCFLineWriter W(out);
	tab_entry_type T;
	VCFFieldSplit<':'> keys;
	VCFFieldSplit<':'> values;
	std::vector<uint64_t> kept;
	for (std::pair<bool, char const *> R; (R = P.readEntry(T)).first;)
	{
		// L points into the line buffer and is valid only until the next readEntry; the writer
		// copies what it is given, so nothing of the old line is needed later.
		char const * const L = R.second;
		// Columns 0 to 7 go out in one piece with the tabs between them, as T[7].second is the
		// distance from the line start to the end of INFO.
		W.append(L, L + T[7].second);
		if (T.size() > 8)
		{
			W.put('\t');
			// FORMAT may differ from line to line, so the kept positions are worked out anew for
			// each one.
			kept.clear();
			std::pair<char const *, char const *> const F = field(T, 8, L);
			keys.parse(F.first, F.first, F.second);
			for (uint64_t k = 0; k < keys.size(); ++k)
			{
				std::pair<char const *, char const *> const K = keys.get(k, F.first);
				if (matches(*trie, K.first, K.second))
				{
					if (!kept.empty())
						W.put(':');
					W.append(K.first, K.second);
					kept.push_back(k);
				}
			}
			if (kept.empty())
				W.put('.');

			for (uint64_t i = 9; i < T.size(); ++i)
			{
				W.put('\t');
				std::pair<char const *, char const *> const S = field(T, i, L);
				values.parse(S.first, S.first, S.second);
				bool written = false;
				// With FORMAT GT:DP:GQ and the names GT and GQ, kept is 0, 2 and the sample
				// 0/1:12:99 becomes 0/1:99. A sample may have fewer values than FORMAT has keys:
				// 0/1:12 has no position 2 and becomes 0/1.
				for (uint64_t const k : kept)
					if (k < values.size())
					{
						if (written)
							W.put(':');
						std::pair<char const *, char const *> const V = values.get(k, S.first);
						W.append(V.first, V.second);
						// Set even when the value is empty, so that the next value still gets its
						// ':' and keeps its place.
						written = true;
					}
				if (!written)
					W.put('.');
			}
		}
		W.endLine();
	}
	W.flush();
	return out;
}

std::ostream & tarvic::vcf::VCFParser::runFilterInfo(std::istream & in, std::ostream & out, std::string const & filter)
{
	return runFilterInfo(in, out, splitFilter(filter));
}

std::ostream & tarvic::vcf::VCFParser::filterInfo(std::ostream & out, trie_type const & trie) const
{
	MetaGroup const & G = groups[group_info];
	for (auto const & E : G.entries)
	{
		std::pair<char const *, char const *> id;
		// findId has to run first because it fills id. An INFO line without an ID field is
		// dropped, since it has no name to match.
		if (!findId(G, E, false, id) || !matches(trie, id.first, id.second))
			continue;
		// The line is put together again from its fields, whose offsets leave out the brackets and
		// the commas between them.
		out << "##INFO=<";
		for (uint64_t i = 0; i < E.size(); ++i)
		{
			if (i)
				out.put(',');
			std::pair<char const *, char const *> const F = E.get(i, G.base());
			out.write(F.first, F.second - F.first);
		}
		out << ">\n";
	}
	return out;
}

// Follows the group order of printText, with only the INFO group filtered; a change of order there
// belongs here too.
std::ostream & tarvic::vcf::VCFParser::printTextFilteredInfo(std::ostream & out, trie_type const & trie) const
{
	printRESTText(out);
	printSourceText(out);
	printContigText(out);
	filterInfo(out, trie);
	printFORMATText(out);
	printFILTERText(out);
	return printHeaderText(out);
}

std::ostream & tarvic::vcf::VCFParser::runFilterInfo(std::istream & in, std::ostream & out, std::vector<std::string> const & names)
{
	trie_ptr_type const trie = makeNameTrie(names);
	VCFParser P(in);
	P.printTextFilteredInfo(out, *trie);

	VCFLineWriter W(out);
	tab_entry_type T;
	VCFFieldSplit<';'> entries;
	for (std::pair<bool, char const *> R; (R = P.readEntry(T)).first;)
	{
		char const * const L = R.second;
		// Stops at the end of column 6; the tab and a rebuilt INFO column follow.
		W.append(L, L + T[6].second);
		W.put('\t');
		std::pair<char const *, char const *> const F = field(T, 7, L);
		entries.parse(F.first, F.first, F.second);
		bool written = false;
		for (uint64_t k = 0; k < entries.size(); ++k)
		{
			std::pair<char const *, char const *> const E = entries.get(k, F.first);
			// An entry without '=' is a key as a whole, because find then returns its end. With
			// the names DB and AF, DP=10;DB;AF=0.5 becomes DB;AF=0.5.
			char const * const keyEnd = std::find(E.first, E.second, '=');
			if (matches(*trie, E.first, keyEnd))
			{
				if (written)
					W.put(';');
				W.append(E.first, E.second);
				written = true;
			}
		}
		// An empty INFO column has no entries and also ends here.
		if (!written)
			W.put('.');
		// The copy starts at the end of INFO, so it brings along the tab before FORMAT.
		if (T.size() > 8)
			W.append(L + T[7].second, L + T[T.size() - 1].second);
		W.endLine();
	}
	W.flush();
	return out;
}

std::ostream & tarvic::vcf::VCFParser::runFilterFilterFlags(std::istream & in, std::ostream & out, std::string const & filter)
{
	return runFilterFilterFlags(in, out, splitFilter(filter));
}

// Selects whole lines instead of editing a column: a line stays, unchanged, when at least one of
// its flags is listed. With the list s50, a line with q10;s50 is kept with both flags, and a PASS
// line is dropped unless PASS is listed too.
std::ostream & tarvic::vcf::VCFParser::runFilterFilterFlags(std::istream & in, std::ostream & out, std::vector<std::string> const & flags)
{
	trie_ptr_type const trie = makeNameTrie(flags);
	VCFParser P(in);
	P.printText(out);

	VCFLineWriter W(out);
	tab_entry_type T;
	VCFFieldSplit<';'> split;
	for (std::pair<bool, char const *> R; (R = P.readEntry(T)).first;)
	{
		char const * const L = R.second;
		std::pair<char const *, char const *> const F = field(T, 6, L);
		split.parse(F.first, F.first, F.second);
		bool keep = false;
		// One match decides, so the loop ends at the first.
		for (uint64_t k = 0; !keep && k < split.size(); ++k)
		{
			std::pair<char const *, char const *> const E = split.get(k, F.first);
			keep = matches(*trie, E.first, E.second);
		}
		if (keep)
		{
			W.append(L, L + T[T.size() - 1].second);
			W.endLine();
		}
	}
	W.flush();
	return out;
}

std::ostream & tarvic::vcf::VCFParser::patchContigPrepend(std::ostream & out, std::string const & prefix) const
{
	MetaGroup const & G = groups[group_contig];
	for (auto const & E : G.entries)
	{
		out << "##contig=<";
		for (uint64_t i = 0; i < E.size(); ++i)
		{
			if (i)
				out.put(',');
			std::pair<char const *, char const *> const F = E.get(i, G.base());
			// With the prefix "chr", ID=1 becomes ID=chr1 and the other fields are copied as they
			// are. beginsWithId guarantees three characters, so the length written after "ID="
			// can't go below zero. A contig line without an ID keeps its fields unchanged.
			if (beginsWithId(F.first, F.second))
			{
				out << "ID=" << prefix;
				out.write(F.first + 3, F.second - F.first - 3);
			}
			else
				out.write(F.first, F.second - F.first);
		}
		out << ">\n";
	}
	return out;
}

// Follows the group order of printText, with only the contig lines rewritten.
std::ostream & tarvic::vcf::VCFParser::printTextContigPrepend(std::ostream & out, std::string const & prefix) const
{
	printRESTText(out);
	printSourceText(out);
	patchContigPrepend(out, prefix);
	printINFOText(out);
	printFORMATText(out);
	printFILTERText(out);
	return printHeaderText(out);
}

std::ostream & tarvic::vcf::VCFParser::runPatchContigPrepend(std::istream & in, std::ostream & out, std::string const & prefix)
{
	VCFParser P(in);
	P.printTextContigPrepend(out, prefix);

	VCFLineWriter W(out);
	tab_entry_type T;
	for (std::pair<bool, char const *> R; (R = P.readEntry(T)).first;)
	{
		char const * const L = R.second;
		// The contig name is the first column, so writing the prefix before the line is enough:
		// "chr" turns a line starting with 1 into one starting with chr1. It has to be the prefix
		// used for the header above, or the data lines would name contigs that the header does not
		// list.
		W.append(prefix);
		W.append(L, L + T[T.size() - 1].second);
		W.endLine();
	}
	W.flush();
	return out;
}
