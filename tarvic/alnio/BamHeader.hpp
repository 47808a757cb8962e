/*
 * BamHeader: the header of one alignment file: normalised SAM header text, the reference list,
 * and the read groups and libraries that follow from the text.
 *
 * Built from the BAM header block at the start of a byte source (anything with get(), read()
 * and gcount(): the BGZF input streams), from SAM header text, or from a finished incremental
 * parse (init(BamHeaderParserState&)). Every way ends in the same setup: the text is normalised
 * against the references (one @HD line first, one @SQ line per reference in reference order,
 * then every other line in source order), checked against the references (LN must match), the
 * read groups are extracted and must have unique IDs, libraries are numbered.
 * Reference names must be unique and lengths at most 2^31-1; an @SQ LN in the text must be
 * decimal digits with a value of 1 to 2^31-1. Malformed fields (not KK:value) are dropped from
 * the text with one warning per distinct line (HeaderLine::removeMalformedFields).
 *
 * Errors are TarvicExceptions ("Wrong magic in BamHeader::init()", the getByte() EOF message,
 * "Malformed SAM header line: ...", "BAM header is not consistent ...", ...). Lengths read from a
 * header block are checked against the format's limits and read as the bytes arrive, so a
 * damaged length cannot cause an allocation the input does not back.
 *
 * Read groups are looked up by a perfect hash over their IDs (one hash, one table access, one
 * comparison), or by a trie when no perfect hash of at most 65,536 slots exists.
 * The copy constructor shares the read-group lookup structures (read only after setup);
 * uclone() makes a fully independent copy. After setup only changeSortOrder()/produceHeader()
 * change the header, and they change the text alone.
 */
#ifndef TARVIC_ALNIO_BAMHEADER_HPP
#define TARVIC_ALNIO_BAMHEADER_HPP

#include <tarvic/alnio/BamHeaderReadGroupInterface.hpp>
#include <tarvic/alnio/Chromosome.hpp>
#include <tarvic/alnio/DecoderBase.hpp>
#include <tarvic/alnio/EncoderBase.hpp>
#include <tarvic/alnio/HeaderLine.hpp>
#include <tarvic/alnio/ReadGroup.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/hashing/ConstantStringHash.hpp>
#include <tarvic/trie/LinearHashTrie.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamHeaderParserState;

		struct BamHeader : public BamHeaderReadGroupInterface, public EncoderBase, public DecoderBase
		{
			typedef BamHeader this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			std::string text;
			std::vector<Chromosome> chromosomes;
			std::vector<ReadGroup> readgroups;
			std::shared_ptr<tarvic::trie::LinearHashTrie<char, unsigned int> > rgtrie;
			std::shared_ptr<tarvic::hashing::ConstantStringHash> rghash;
			std::vector<std::string> libraries;
			uint64_t numlibraries;

			// the largest l_text, n_ref and l_name a header block may declare (int32 in BAM)
			static uint64_t constexpr maxFieldValue = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

			BamHeader();
			BamHeader(BamHeader const & o);
			explicit BamHeader(std::string const & text);
			~BamHeader();

			// reads the header block from a byte source (get/read/gcount)
			template<typename stream_type>
				requires (!std::is_same_v<std::remove_cvref_t<stream_type>, BamHeader>
					&& !std::is_convertible_v<stream_type &, std::string const &>
					&& requires(stream_type & s) { s.get(); s.gcount(); })
			explicit BamHeader(stream_type & in) : numlibraries(0)
			{
				init(in);
			}

			unique_ptr_type uclone() const;
			// an independent copy in a shared pointer (as uclone)
			std::shared_ptr<BamHeader> sclone() const { return std::shared_ptr<BamHeader>(uclone().release()); }

			template<typename stream_type>
			void init(stream_type & in)
			{
				static char const magic[4] = {'B', 'A', 'M', 1};
				for (unsigned int i = 0; i < 4; ++i)
					if (getByte(in) != magic[i])
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "Wrong magic in BamHeader::init()" << std::endl;
						se.finish();
						throw se;
					}
				uint64_t const ltext = getLEInteger(in, 4);
				checkFieldValue("l_text", ltext);
				std::string ntext;
				readBytes(in, ntext, ltext);
				uint64_t const z = ntext.find('\0');
				if (z != std::string::npos)
					ntext.resize(z);
				uint64_t const nref = getLEInteger(in, 4);
				checkFieldValue("n_ref", nref);
				std::vector<Chromosome> nchromosomes;
				std::string name;
				for (uint64_t i = 0; i < nref; ++i)
				{
					uint64_t const lname = getLEInteger(in, 4);
					checkFieldValue("l_name", lname);
					if (!lname)
						throwMalformed("reference name length 0 for reference " + std::to_string(i));
					readBytes(in, name, lname - 1);
					if (getByte(in) != 0)
						throwMalformed("reference name without terminating NUL for reference " + std::to_string(i));
					uint64_t const lref = getLEInteger(in, 4);
					nchromosomes.push_back(Chromosome(name, lref));
				}
				text = std::move(ntext);
				chromosomes = std::move(nchromosomes);
				initSetup();
			}

			void init(BamHeaderParserState & state);

			/* lookups */
			uint64_t getNumRef() const { return chromosomes.size(); }
			std::vector<Chromosome> const & getChromosomes() const { return chromosomes; }
			std::vector<ReadGroup> const & getReadGroups() const { return readgroups; }
			char const * getRefIDName(int64_t const id) const
			{
				if (id < 0 || id >= static_cast<int64_t>(chromosomes.size()))
					return "*";
				return chromosomes[id].name.c_str();
			}
			int64_t getRefIDLength(int64_t const id) const
			{
				if (id < 0 || id >= static_cast<int64_t>(chromosomes.size()))
					return -1;
				return static_cast<int64_t>(chromosomes[id].length);
			}
			uint64_t getIdForRefName(std::string const & name) const;
			uint64_t getMaximumSequenceSize() const;

			uint64_t getNumReadGroups() const override { return readgroups.size(); }
			int64_t getReadGroupId(char const * name) const override;
			std::string getReadGroupIdentifierAsString(int64_t const index) const override;
			int64_t getLibraryId(int64_t const rgindex) const
			{
				if (rgindex < 0)
					return static_cast<int64_t>(numlibraries);
				return readgroups[rgindex].libraryIndex;
			}
			int64_t getLibraryId(char const * name) const { return getLibraryId(getReadGroupId(name)); }
			std::string getLibraryName(int64_t const libindex) const
			{
				if (libindex >= 0 && libindex < static_cast<int64_t>(numlibraries))
					return libraries[libindex];
				return "Unknown Library";
			}

			/* text */
			void changeSortOrder(std::string const & so = std::string()) { text = rewriteHeader(text, chromosomes, so); }
			void produceHeader() { changeSortOrder(""); }

			static bool startsWith(std::string const & s, std::string const & prefix)
			{
				return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
			}
			static std::vector<ReadGroup> getReadGroups(std::string const & text);
			static std::string filterHeader(std::string const & text);
			static std::string getVersionStatic(std::string const & text, std::string const & def);
			static std::string getSortOrderStatic(std::string const & text, std::string const & def);
			static std::string rewriteHeader(std::string const & text, std::vector<Chromosome> const & chromosomes, std::string const & so);
			// a frozen trie over the IDs, each ID numbered by its read group's index
			static std::shared_ptr<tarvic::trie::LinearHashTrie<char, unsigned int> > computeRgTrie(std::vector<ReadGroup> const & readgroups);

			struct HeaderLineSQNameComparator
			{
				bool operator()(HeaderLine const & a, HeaderLine const & b) const
				{
					return a.getValue("SN") < b.getValue("SN");
				}
			};

			/* output: the header block */
			template<typename stream_type>
			static void encodeChromosomeVector(stream_type & out, std::vector<Chromosome> const & V)
			{
				putLE<stream_type, uint32_t>(out, static_cast<uint32_t>(V.size()));
				for (auto const & c : V)
				{
					putLE<stream_type, uint32_t>(out, static_cast<uint32_t>(c.name.size() + 1));
					writeBytes(out, c.name.data(), c.name.size());
					out.put(0);
					putLE<stream_type, uint32_t>(out, static_cast<uint32_t>(c.length));
				}
			}

			template<typename stream_type>
			void serialise(stream_type & out) const
			{
				out.put('B');
				out.put('A');
				out.put('M');
				out.put(1);
				putLE<stream_type, uint32_t>(out, static_cast<uint32_t>(text.size()));
				writeBytes(out, text.data(), text.size());
				encodeChromosomeVector(out, chromosomes);
			}

			private:
			void initSetup();
			void checkReferences() const;

			template<typename stream_type>
			static void writeBytes(stream_type & out, char const * p, uint64_t n)
			{
				while (n)
				{
					unsigned int const k = static_cast<unsigned int>(std::min<uint64_t>(n, 1u << 30));
					out.write(p, k);
					p += k;
					n -= k;
				}
			}

			// n bytes into s, grown as they arrive; EOF gives the getByte() message
			template<typename stream_type>
			static void readBytes(stream_type & in, std::string & s, uint64_t const n)
			{
				uint64_t constexpr chunk = 1024 * 1024;
				s.clear();
				while (s.size() < n)
				{
					uint64_t const have = s.size();
					uint64_t const want = std::min(n - have, std::max(chunk, have));
					s.resize(have + want);
					in.read(&s[have], want);
					if (static_cast<uint64_t>(in.gcount()) != want)
						throwUnexpectedEOF();
				}
			}

			static void checkFieldValue(char const * what, uint64_t const v);
			[[noreturn]] static void throwMalformed(std::string const & what);
		};
	}
}
#endif
