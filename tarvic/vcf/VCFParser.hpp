/*
 * VCFParser: reads a VCF text (plain or gzip, chosen by its first two bytes) from a caller's
 * std::istream. The constructor takes in the whole header; data lines are then handed out one
 * at a time as tab fields pointing into the line buffer.
 *
 * Header: meta lines ("##...") are grouped by kind. "contig", "INFO", "FORMAT" and "FILTER"
 * lines must have the form ##kind=<...>; each is kept whole and its comma fields (the text
 * between "<" and the final ">") are split with double quotes and backslash escapes honoured,
 * so a Description="a, b" is one field. "source" lines and all other meta lines ("rest", in
 * input order, the fileformat line among them) are kept as text. Then at most one "#" line.
 * printText writes the groups back in the fixed order rest, source, contig, INFO, FORMAT,
 * FILTER, "#" line, each group in its input order.
 *
 * Data lines: split at tabs; VCF data has no quoting, so quote characters and backslashes are
 * data. readEntry(T) gives (true, line start) with T's offsets relative to the line start, or
 * (false, null) at the end; the line is valid until the next data line is read. peekEntry()
 * reads ahead without consuming; readEntry() consumes.
 *
 * Errors (TarvicException, each message ending in a line end):
 *   "[E] malformed " kind " line", "[E] malformed header line " line,
 *   "[E] extraneous header line " line, "[E] malformed empty line ",
 *   "[E] malformed line in data part: " line, "[E] malformed short data line: " line (fewer than
 *   8 fields), "[E] VCFParser::getContigNames: contig has no id"; an unclosed quote in a meta
 *   line's fields gives the field splitter's error; input errors come from the gzip reader and
 *   the line buffer.
 *
 * The filter and prefix operations (runFilterSamples, runFilterInfo, runFilterFilterFlags,
 * runPatchContigPrepend) each build a parser over their input, write the header (the INFO group
 * filtered, or the contig ids prefixed) and rewrite every data line. Columns that a filter
 * leaves empty are written as "." so the output stays valid VCF. A name given twice in a
 * filter list matches like a name given once.
 */
#ifndef TARVIC_VCF_VCFPARSER_HPP
#define TARVIC_VCF_VCFPARSER_HPP

#include <tarvic/alnio/Chromosome.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/PlainOrGzipStream.hpp>
#include <tarvic/trie/LinearHashTrie.hpp>
#include <tarvic/util/LineBuffer.hpp>
#include <tarvic/util/TabEntry.hpp>
#include <tarvic/vcf/VCFFieldSplit.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace vcf
	{
		struct VCFParser
		{
			typedef tarvic::util::TabEntry<',', '"', '\\'> comma_entry_type;

			typedef VCFFieldSplit<'\t'> tab_entry_type;
			typedef comma_entry_type::field_type offset_type;
			typedef tarvic::trie::LinearHashTrie<char, uint32_t> trie_type;
			typedef std::shared_ptr<trie_type> trie_ptr_type;

			private:
			struct MetaGroup
			{
				tarvic::autoarray::AutoArray<char> text;
				uint64_t textUsed = 0;
				comma_entry_type::array_type offsets;
				uint64_t offsetsUsed = 0;
				std::vector<comma_entry_type> entries;

				void reset();
				// appends [la, le) and "\n", and an entry over the fields [fa, fe) (inside [la, le))
				void push(char const * la, char const * le, char const * fa, char const * fe);
				char const * base() const { return text.begin(); }
				std::ostream & print(std::ostream & out) const;
			};

			static std::string const groupKinds[4];

			tarvic::lz::PlainOrGzipStream in;
			tarvic::util::LineBuffer lines;
			MetaGroup groups[4];
			tarvic::autoarray::AutoArray<char> sourceText;
			uint64_t sourceUsed = 0;
			tarvic::autoarray::AutoArray<char> restText;
			uint64_t restUsed = 0;
			uint64_t headerLineCount = 0;
			std::string headerLine;
			tab_entry_type headerFields;
			bool peeked = false;
			char const * peekLine = nullptr;
			tab_entry_type dataFields;

			enum group_index { group_contig = 0, group_info = 1, group_format = 2, group_filter = 3 };

			static void appendText(tarvic::autoarray::AutoArray<char> & A, uint64_t & used, char const * a, char const * e);
			static std::ostream & printArea(std::ostream & out, tarvic::autoarray::AutoArray<char> const & A, uint64_t used);
			// the text after "ID=" of the first (or last) field of an entry that begins with "ID="
			static bool findId(MetaGroup const & G, comma_entry_type const & E, bool last, std::pair<char const *, char const *> & id);

			public:
			// whether [a, e) is a meta field "ID=..." (at least the three characters "ID=")
			static bool beginsWithId(char const * a, char const * e) { return e - a >= 3 && a[0] == 'I' && a[1] == 'D' && a[2] == '='; }

			explicit VCFParser(std::istream & rin);
			VCFParser(VCFParser const &) = delete;
			VCFParser & operator=(VCFParser const &) = delete;

			void setup(tarvic::util::LineBuffer & LB);

			std::pair<bool, char const *> readEntry(tab_entry_type & T);
			std::pair<tab_entry_type const *, char const *> peekEntry();
			std::pair<tab_entry_type const *, char const *> readEntry();

			std::ostream & printRESTText(std::ostream & out) const { return printArea(out, restText, restUsed); }
			std::ostream & printSourceText(std::ostream & out) const { return printArea(out, sourceText, sourceUsed); }
			std::ostream & printContigText(std::ostream & out) const { return groups[group_contig].print(out); }
			std::ostream & printINFOText(std::ostream & out) const { return groups[group_info].print(out); }
			std::ostream & printFORMATText(std::ostream & out) const { return groups[group_format].print(out); }
			std::ostream & printFILTERText(std::ostream & out) const { return groups[group_filter].print(out); }
			std::ostream & printHeaderText(std::ostream & out) const { return out.write(headerLine.data(), headerLine.size()); }
			std::ostream & printText(std::ostream & out) const;

			uint64_t getContigNames(tarvic::autoarray::AutoArray<char> & names, tarvic::autoarray::AutoArray<offset_type> & offsets) const;
			std::vector<std::string> getContigNames() const;
			std::pair<std::vector<std::string>, trie_ptr_type> getContigNamesAndTrie() const;

			static std::string getContigLine(std::string const & name, uint64_t length);
			void pushContig(char const * la, char const * le, char const * fa, char const * fe);
			void pushContigLine(std::string const & name, uint64_t length);
			void pushChromosome(tarvic::alnio::Chromosome const & C) { pushContigLine(C.name, C.length); }
			void pushChromosomeVector(std::vector<tarvic::alnio::Chromosome> const & V);
			void resetContig() { groups[group_contig].reset(); }
			void setChromosomeVector(std::vector<tarvic::alnio::Chromosome> const & V);

			// The names split at ';' (quotes honoured; no empty last name after a trailing ';').
			static std::vector<std::string> splitFilter(std::string const & filter);
			// A trie over the names in which a name listed twice still matches.
			static trie_ptr_type makeNameTrie(std::vector<std::string> const & names);

			static std::ostream & runFilterSamples(std::istream & in, std::ostream & out, std::string const & filter);
			static std::ostream & runFilterSamples(std::istream & in, std::ostream & out, std::vector<std::string> const & names);
			static std::ostream & runFilterInfo(std::istream & in, std::ostream & out, std::string const & filter);
			static std::ostream & runFilterInfo(std::istream & in, std::ostream & out, std::vector<std::string> const & names);
			static std::ostream & runFilterFilterFlags(std::istream & in, std::ostream & out, std::string const & filter);
			static std::ostream & runFilterFilterFlags(std::istream & in, std::ostream & out, std::vector<std::string> const & flags);
			std::ostream & filterInfo(std::ostream & out, trie_type const & trie) const;
			std::ostream & printTextFilteredInfo(std::ostream & out, trie_type const & trie) const;

			static std::ostream & runPatchContigPrepend(std::istream & in, std::ostream & out, std::string const & prefix);
			std::ostream & patchContigPrepend(std::ostream & out, std::string const & prefix) const;
			std::ostream & printTextContigPrepend(std::ostream & out, std::string const & prefix) const;
		};
	}
}
#endif
