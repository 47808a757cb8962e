#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamHeaderParserState.hpp>
#include <tarvic/trie/Trie.hpp>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_set>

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
				for (uint64_t i = 0; ok && i < v.size(); ++i)
				{
					ok = v[i] >= '0' && v[i] <= '9';
					ln = ln * 10 + static_cast<uint64_t>(v[i] - '0');
					ok = ok && ln <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
				}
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
			unique_ptr_type p(new BamHeader(*this));
			if (rgtrie)
				p->rgtrie = rgtrie->sclone();
			if (rghash)
				p->rghash = rghash->sclone();
			return p;
		}

		BamHeader::BamHeader(std::string const & rtext) : numlibraries(0)
		{
			// build a header block in memory and read it back
			std::vector<HeaderLine> const sq = HeaderLine::extractLinesByType(rtext, "SQ");
			std::ostringstream block;
			block.put('B');
			block.put('A');
			block.put('M');
			block.put(1);
			putLE<std::ostream, uint32_t>(block, static_cast<uint32_t>(rtext.size()));
			block.write(rtext.data(), rtext.size());
			putLE<std::ostream, uint32_t>(block, static_cast<uint32_t>(sq.size()));
			for (auto const & l : sq)
			{
				std::string const & sn = l.getValue("SN");
				uint64_t const ln = parseSequenceLength(l.getValue("LN"), l.line);
				putLE<std::ostream, uint32_t>(block, static_cast<uint32_t>(sn.size() + 1));
				block.write(sn.data(), sn.size());
				block.put(0);
				putLE<std::ostream, uint32_t>(block, static_cast<uint32_t>(ln));
			}
			std::istringstream in(block.str());
			init(in);
		}

		void BamHeader::init(BamHeaderParserState & state)
		{
			text = std::string(reinterpret_cast<char const *>(state.textbuffer.begin()), state.l_text);
			chromosomes.clear();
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
				int64_t const i = (*rghash)[ReadGroup::hash(name, e)];
				if (i >= 0 && readgroups[i].id == name)
					return i;
				return -1;
			}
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
				for (uint64_t i = 1; i < tokens.size(); ++i)
				{
					std::string const & t = tokens[i];
					if (startsWith(t, "ID:"))
						rg.id = t.substr(3);
					else if (t.size() >= 3 && t[2] == ':')
						rg.fields[t.substr(0, 2)] = t.substr(3);
				}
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
			while (std::getline(in, line))
				if (!line.empty() && !startsWith(line, "@HD") && !startsWith(line, "@SQ"))
					out << line << '\n';
			return out.str();
		}

		namespace
		{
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
			std::vector<HeaderLine> const lines = HeaderLine::extractLines(text);
			HeaderLine const * hd = nullptr;
			std::map<std::string, std::string> sqmap;
			for (auto const & l : lines)
			{
				if (l.type == "HD")
					hd = &l;
				else if (l.type == "SQ")
					sqmap[l.getValue("SN")] = l.line;
			}

			std::ostringstream out;
			if (!hd)
				out << "@HD\tVN:" << getVersionStatic(text, "1.4") << "\tSO:"
					<< (so.size() ? so : getSortOrderStatic(text, "unknown")) << '\n';
			else if (so.size())
			{
				std::vector<std::string> tokens = HeaderLine::splitTabs(hd->line);
				bool replaced = false;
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

			for (auto const & c : chromosomes)
			{
				auto const it = sqmap.find(c.name);
				if (it != sqmap.end())
					out << it->second << '\n';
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
			std::unordered_set<std::string_view> names;
			names.reserve(chromosomes.size());
			for (auto const & c : chromosomes)
			{
				if (c.length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
					throwMalformed("length " + std::to_string(c.length) + " of reference " + c.name + " is out of range");
				// two references of one name make every lookup by name ambiguous
				if (!names.insert(std::string_view(c.name)).second)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BamHeader::init(): Reference sequence name " << c.name << " is not unique." << std::endl;
					se.finish();
					throw se;
				}
			}
		}

		void BamHeader::initSetup()
		{
			checkReferences();
			// a malformed field is reported once here and not kept, so no header we write holds it
			text = rewriteHeader(HeaderLine::removeMalformedFields(text), chromosomes, "");
			readgroups = getReadGroups(text);

			rgtrie = computeRgTrie(readgroups);
			rghash = tarvic::hashing::ConstantStringHash::constructShared(readgroups.begin(), readgroups.end(), 65536);
			if (!rghash)
			{
				std::vector<std::string> ids;
				for (auto const & rg : readgroups)
					ids.push_back(rg.id);
				std::sort(ids.begin(), ids.end());
				if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BamHeader::init(): Read group identifiers are not unique." << std::endl;
					se.finish();
					throw se;
				}
			}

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

			std::vector<HeaderLine> sqlines = HeaderLine::extractLinesByType(text, "SQ");
			std::stable_sort(sqlines.begin(), sqlines.end(), HeaderLineSQNameComparator());
			for (auto & c : chromosomes)
			{
				auto const it = std::lower_bound(sqlines.begin(), sqlines.end(), c.name,
					[](HeaderLine const & a, std::string const & b) { return a.getValue("SN") < b; });
				if (it == sqlines.end() || it->getValue("SN") != c.name)
					continue;
				std::vector<std::string> rest;
				for (auto const & f : it->fields)
				{
					if (f.first == "SN")
						continue;
					if (f.first == "LN")
					{
						if (parseSequenceLength(f.second, it->line) != c.length)
						{
							tarvic::exception::TarvicException se;
							se.getStream() << "BAM header is not consistent (binary and text do not match) for " << it->line << std::endl;
							se.finish();
							throw se;
						}
					}
					else
						rest.push_back(f.first + ":" + f.second);
				}
				if (!rest.empty())
				{
					std::string r;
					for (uint64_t i = 0; i < rest.size(); ++i)
						r += (i ? "\t" : "") + rest[i];
					c.restkv = r;
				}
			}
		}
	}
}
