/*
 * Turns SAM header text and a reference list into one consistent header state, and looks up read
 * groups and references in it. The text constructor collects the references from the @SQ lines,
 * the parser-state init takes them over ready-made, and both then run initSetup(). That step
 * depends on its order: references are checked first, the text is rewritten around them, and read
 * groups, lookup tables, library numbers and extra @SQ fields are then derived from the rewritten
 * text. The static helpers work on plain strings and touch no object state.
 */
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamHeaderParserState.hpp>
#include <tarvic/alnio/ReferenceNameIndex.hpp>
#include <tarvic/trie/Trie.hpp>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			// @SQ LN: decimal digits, 1 to 2^31-1 (the BAM field is an int32)
			uint64_t parseSequenceLength(std::string const & v, std::string const & line)
			{
				uint64_t ln = 0;
				bool ok = !v.empty();
				// The range is tested after every digit, so ln is at most 2147483647 before each
				// multiplication and the 64-bit value cannot overflow however long the digit
				// string is.
				for (uint64_t i = 0; ok && i < v.size(); ++i)
				{
					ok = v[i] >= '0' && v[i] <= '9';
					ln = ln * 10 + static_cast<uint64_t>(v[i] - '0');
					ok = ok && ln <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
				}
				// An empty value arrives here with ok false; 0 and 000 pass the digit loop and are
				// caught by the second test.
				if (!ok || ln == 0)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BamHeader: invalid LN value " << v << " in header line " << line
						<< " (LN must be 1 to 2147483647)" << std::endl;
					se.finish();
					throw se;
				}
				return ln;
			}

			// the @SQ line of each reference (an empty view for none). Texts hold them in reference
			// order as a rule, which takes one walk; otherwise they are looked up by name.
			std::vector<std::string_view> sqLinesFor(std::string const & text, std::vector<Chromosome> const & chromosomes)
			{
				// The result runs parallel to chromosomes, entry i belonging to reference i. Its
				// views point into text, so the caller must keep that string alive and unchanged
				// while using them.
				std::vector<std::string_view> V;
				V.reserve(chromosomes.size());
				HeaderLine::field_views fields;
				uint64_t pos = 0;
				std::string_view line;
				bool inorder = true;
				while (inorder && HeaderLine::nextLine(text, pos, line))
				{
					if (line.empty())
						continue;
					// a first field other than '@' plus two characters: the line parser's error
					if (!HeaderLine::hasLineType(line))
						HeaderLine const h{std::string(line)};
					if (line.compare(0, 3, "@SQ") != 0)
						continue;
					HeaderLine::fieldsOf(line, fields);
					auto const sn = std::find_if(fields.begin(), fields.end(), [](auto const & f) { return f.first == "SN"; });
					// The walk gives up at the first @SQ line that has no SN, names another
					// reference than the next expected one, or comes after the last reference.
					inorder = sn != fields.end() && V.size() < chromosomes.size() && sn->second == chromosomes[V.size()].name;
					if (inorder)
						V.push_back(line);
				}
				// The count matters too: a text with fewer @SQ lines than references can stay in
				// order to its end and still needs the lookup by name.
				if (inorder && V.size() == chromosomes.size())
					return V;
				std::unordered_map<std::string_view, std::string_view> const M = HeaderLine::sqLinesByName(text);
				V.clear();
				for (auto const & c : chromosomes)
				{
					auto const it = M.find(std::string_view(c.name));
					V.push_back(it == M.end() ? std::string_view() : it->second);
				}
				return V;
			}
		}

		BamHeader::BamHeader() : numlibraries(0) {}
		BamHeader::~BamHeader() {}

		BamHeader::BamHeader(BamHeader const & o)
		: BamHeaderReadGroupInterface(), EncoderBase(), DecoderBase(),
		  text(o.text), chromosomes(o.chromosomes), readgroups(o.readgroups), rgtrie(o.rgtrie), rghash(o.rghash),
		  libraries(o.libraries), numlibraries(o.numlibraries)
		{
		}

		BamHeader::unique_ptr_type BamHeader::uclone() const
		{
			// The copy constructor leaves both lookup tables shared with this object, so each one
			// that exists is replaced by its own clone; a null table stays null.
			unique_ptr_type p(new BamHeader(*this));
			if (rgtrie)
				p->rgtrie = rgtrie->sclone();
			if (rghash)
				p->rghash = rghash->sclone();
			return p;
		}

		BamHeader::BamHeader(std::string const & rtext) : numlibraries(0)
		{
			// the references of the @SQ lines in text order, then the usual setup
			// as for a header block, the text ends at a NUL
			text = rtext.substr(0, rtext.find('\0'));
			chromosomes.clear();
			HeaderLine::field_views fields;
			uint64_t pos = 0;
			std::string_view line;
			while (HeaderLine::nextLine(rtext, pos, line))
			{
				// The tab is part of the test, so a bare @SQ line contributes no reference.
				if (line.size() < 4 || line.compare(0, 4, "@SQ\t") != 0)
					continue;
				HeaderLine::fieldsOf(line, fields);
				std::string_view sn, ln;
				bool hassn = false, hasln = false;
				for (auto const & f : fields)
				{
					if (f.first == "SN") { sn = f.second; hassn = true; }
					if (f.first == "LN") { ln = f.second; hasln = true; }
				}
				if (!hassn || !hasln)
					HeaderLine(std::string(line)).getValue(hassn ? "LN" : "SN");
				chromosomes.push_back(Chromosome(std::string(sn), parseSequenceLength(std::string(ln), std::string(line))));
			}
			initSetup();
		}

		void BamHeader::init(BamHeaderParserState & state)
		{
			text = std::string(reinterpret_cast<char const *>(state.textbuffer.begin()), state.l_text);
			chromosomes.clear();
			// The list is taken by swap, not copied. As the member was cleared just before, the
			// parser state is left with an empty reference list.
			chromosomes.swap(state.chromosomes);
			initSetup();
		}

		void BamHeader::checkFieldValue(char const * what, uint64_t const v)
		{
			if (v > maxFieldValue)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BamHeader::init(): malformed BAM header: " << what << " value " << v << " is out of range" << std::endl;
				se.finish();
				throw se;
			}
		}

		void BamHeader::throwMalformed(std::string const & what)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "BamHeader::init(): malformed BAM header: " << what << std::endl;
			se.finish();
			throw se;
		}

		uint64_t BamHeader::getIdForRefName(std::string const & name) const
		{
			// A linear scan, with cost growing with the number of references; callers resolving
			// many names should keep the result.
			for (uint64_t i = 0; i < chromosomes.size(); ++i)
				if (chromosomes[i].name == name)
					return i;
			tarvic::exception::TarvicException se;
			se.getStream() << "Reference name " << name << " does not exist in file." << std::endl;
			se.finish();
			throw se;
		}

		uint64_t BamHeader::getMaximumSequenceSize() const
		{
			uint64_t m = 0;
			for (auto const & c : chromosomes)
				m = std::max(m, c.length);
			return m;
		}

		int64_t BamHeader::getReadGroupId(char const * name) const
		{
			if (!name)
				return -1;
			char const * e = name + std::strlen(name);
			if (rghash)
			{
				// A perfect hash separates only the IDs it was built from; a foreign name can land
				// in an occupied slot, so the stored ID is compared before the index is returned.
				int64_t const i = (*rghash)[ReadGroup::hash(name, e)];
				if (i >= 0 && readgroups[i].id == name)
					return i;
				return -1;
			}
			// Reached only when setup could build no perfect hash.
			if (rgtrie)
				return rgtrie->searchCompleteNoFailure(name, e);
			return -1;
		}

		std::string BamHeader::getReadGroupIdentifierAsString(int64_t const index) const
		{
			if (index < 0 || index >= static_cast<int64_t>(readgroups.size()))
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BamHeader::getReadGroupIdentifierAsString(): invalid numeric id " << index << std::endl;
				se.finish();
				throw se;
			}
			return readgroups[index].id;
		}

		std::vector<ReadGroup> BamHeader::getReadGroups(std::string const & text)
		{
			std::vector<ReadGroup> V;
			std::istringstream in(text);
			std::string line;
			while (std::getline(in, line))
			{
				if (line.empty() || !startsWith(line, "@RG"))
					continue;
				std::vector<std::string> const tokens = HeaderLine::splitTabs(line);
				ReadGroup rg;
				// Token 0 is the line type itself, so fields start at 1. A token such as LB:libA
				// is stored as fields["LB"] = "libA", while ID goes to its own member.
				for (uint64_t i = 1; i < tokens.size(); ++i)
				{
					std::string const & t = tokens[i];
					if (startsWith(t, "ID:"))
						rg.id = t.substr(3);
					else if (t.size() >= 3 && t[2] == ':')
						rg.fields[t.substr(0, 2)] = t.substr(3);
				}
				// A group without an ID is dropped, so read group indices count the kept groups,
				// not the @RG lines.
				if (!rg.id.empty())
					V.push_back(rg);
			}
			return V;
		}

		std::string BamHeader::filterHeader(std::string const & text)
		{
			std::ostringstream out;
			std::istringstream in(text);
			std::string line;
			// Lines are written back with a newline each, so a last line that lacked one gains it.
			while (std::getline(in, line))
				if (!line.empty() && !startsWith(line, "@HD") && !startsWith(line, "@SQ"))
					out << line << '\n';
			return out.str();
		}

		namespace
		{
			// Returns what follows the prefix in an @HD field, or def if there is none; with
			// several matches the last one wins. For prefix VN: the field VN:1.6 gives 1.6.
			std::string getHDValue(std::string const & text, std::string const & prefix, std::string const & def)
			{
				std::string r = def;
				std::istringstream in(text);
				std::string line;
				while (std::getline(in, line))
				{
					if (line.empty() || !BamHeader::startsWith(line, "@HD"))
						continue;
					std::vector<std::string> const tokens = HeaderLine::splitTabs(line);
					for (uint64_t i = 1; i < tokens.size(); ++i)
						if (BamHeader::startsWith(tokens[i], prefix))
							r = tokens[i].substr(prefix.size());
				}
				return r;
			}
		}

		std::string BamHeader::getVersionStatic(std::string const & text, std::string const & def) { return getHDValue(text, "VN:", def); }
		std::string BamHeader::getSortOrderStatic(std::string const & text, std::string const & def) { return getHDValue(text, "SO:", def); }

		std::string BamHeader::rewriteHeader(std::string const & text, std::vector<Chromosome> const & chromosomes, std::string const & so)
		{
			// one pass over the lines: the last @HD line, the @SQ lines by name
			std::vector<std::string_view> const sqlines = sqLinesFor(text, chromosomes);
			std::unique_ptr<HeaderLine> hd;
			{
				std::istringstream in(text);
				std::string line;
				while (std::getline(in, line))
					if (startsWith(line, "@HD"))
						hd.reset(new HeaderLine(line));
			}

			std::ostringstream out;
			// Without an @HD line both static lookups fall back to their defaults, so an empty so
			// gives VN:1.4 and SO:unknown.
			if (!hd)
				out << "@HD\tVN:" << getVersionStatic(text, "1.4") << "\tSO:"
					<< (so.size() ? so : getSortOrderStatic(text, "unknown")) << '\n';
			else if (so.size())
			{
				std::vector<std::string> tokens = HeaderLine::splitTabs(hd->line);
				bool replaced = false;
				// Each SO field is overwritten in place, which keeps the field order; only a line
				// without one gets it appended at the end.
				for (uint64_t i = 1; i < tokens.size(); ++i)
					if (startsWith(tokens[i], "SO:"))
					{
						tokens[i] = "SO:" + so;
						replaced = true;
					}
				if (!replaced)
					tokens.push_back("SO:" + so);
				for (uint64_t i = 0; i < tokens.size(); ++i)
					out << (i ? "\t" : "") << tokens[i];
				out << '\n';
			}
			else
				out << hd->line << '\n';

			for (uint64_t i = 0; i < chromosomes.size(); ++i)
			{
				Chromosome const & c = chromosomes[i];
				// A reference with no line in the text gets a minimal one: name chr1 and length
				// 1000 give SN:chr1 and LN:1000. Existing lines are copied whole, so their other
				// fields survive.
				if (!sqlines[i].empty())
					out << sqlines[i] << '\n';
				else
					out << "@SQ\tSN:" << c.name << "\tLN:" << c.length << '\n';
			}
			out << filterHeader(text);
			return out.str();
		}

		std::shared_ptr<tarvic::trie::LinearHashTrie<char, unsigned int> > BamHeader::computeRgTrie(std::vector<ReadGroup> const & readgroups)
		{
			tarvic::trie::Trie<char> T;
			for (uint64_t i = 0; i < readgroups.size(); ++i)
				T.insert(readgroups[i].id, static_cast<int64_t>(i));
			return std::shared_ptr<tarvic::trie::LinearHashTrie<char, unsigned int> >(T.toLinearHashTrie<unsigned int>().release());
		}

		void BamHeader::checkReferences() const
		{
			for (auto const & c : chromosomes)
				if (c.length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
					throwMalformed("length " + std::to_string(c.length) + " of reference " + c.name + " is out of range");
			// two references of one name make every lookup by name ambiguous
			int64_t const r = ReferenceNameIndex(chromosomes).firstRepeated();
			if (r >= 0)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BamHeader::init(): Reference sequence name " << chromosomes[r].name << " is not unique." << std::endl;
				se.finish();
				throw se;
			}
		}

		void BamHeader::initSetup()
		{
			// This must come before the rewrite, which may match @SQ lines to references by name
			// and needs those names to be unique.
			checkReferences();
			// a malformed field is reported once here and not kept, so no header we write holds it
			text = rewriteHeader(HeaderLine::removeMalformedFields(text), chromosomes, "");
			readgroups = getReadGroups(text);

			rgtrie = computeRgTrie(readgroups);
			// The last argument limits the table size; a null result means no such hash was found,
			// and lookups then use the trie.
			rghash = tarvic::hashing::ConstantStringHash::constructShared(readgroups.begin(), readgroups.end(), 65536);
			if (!rghash)
			{
				std::vector<std::string> ids;
				for (auto const & rg : readgroups)
					ids.push_back(rg.id);
				// Repeated IDs can never be told apart by a perfect hash, so the uniqueness test
				// is needed only on this path. Sorting brings equal IDs next to each other.
				std::sort(ids.begin(), ids.end());
				if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BamHeader::init(): Read group identifiers are not unique." << std::endl;
					se.finish();
					throw se;
				}
			}

			// The set removes duplicates and sorts, and the binary search below relies on that
			// order. LB values b, a, b give libraries a, b and indices 1, 0, 1.
			std::set<std::string> libs;
			for (auto const & rg : readgroups)
			{
				auto const it = rg.fields.find("LB");
				if (it != rg.fields.end())
					libs.insert(it->second);
			}
			libraries = std::vector<std::string>(libs.begin(), libs.end());
			numlibraries = libraries.size();
			for (auto & rg : readgroups)
			{
				auto const it = rg.fields.find("LB");
				if (it != rg.fields.end())
					rg.libraryIndex = std::lower_bound(libraries.begin(), libraries.end(), it->second) - libraries.begin();
				else
					rg.libraryIndex = static_cast<int64_t>(numlibraries);
			}

			// the text now holds one @SQ line per reference: check LN, keep the other fields
			std::vector<std::string_view> const sqlines = sqLinesFor(text, chromosomes);
			HeaderLine::field_views fields;
			for (uint64_t i = 0; i < chromosomes.size(); ++i)
			{
				Chromosome & c = chromosomes[i];
				std::string_view const line = sqlines[i];
				if (line.empty())
					continue;
				HeaderLine::fieldsOf(line, fields);
				std::string r;
				for (auto const & f : fields)
				{
					if (f.first == "SN")
						continue;
					if (f.first == "LN")
					{
						// Values are compared as numbers, not text, so LN:0100 agrees with a
						// binary length of 100, while LN:101 is rejected.
						if (parseSequenceLength(std::string(f.second), std::string(line)) != c.length)
						{
							tarvic::exception::TarvicException se;
							se.getStream() << "BAM header is not consistent (binary and text do not match) for " << line << std::endl;
							se.finish();
							throw se;
						}
					}
					else
					{
						// The remaining fields are joined by tabs in line order, without a leading
						// or trailing tab, so they can be appended after SN and LN.
						if (!r.empty())
							r += '\t';
						r.append(f.first).append(":").append(f.second);
					}
				}
				if (!r.empty())
					c.restkv = r;
			}
		}
	}
}
