// annotsieve: reads a GTF annotation on standard input and writes its comment lines, then its
// gene, transcript and exon lines sorted gene by gene: genes by (sequence name, start,
// gene_id), and within a gene by transcript_id, then gene before transcript before exon, then
// exon number. Other feature lines are dropped.
//
// Only the gene_ids with their ranks stay in memory: the kept lines go to a temporary list in
// input order, the genes and then the ranked lines through the external sort (runs of 65,536
// records, merged 16 at a time), all three files named from the prefix T and removed at exit.
//
// Attribute values keep their quotes (gene_id "g1" gives the gene_id "g1" with its quotes),
// except exon_number, whose quoted form (exon_number "1"; as Ensembl writes it) is read as the
// number. A gene_id with two gene lines, or a kept line whose gene_id has no gene line, ends
// the run with an error naming the gene_id.
#include <orvane/Licensing.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/sorting/SerialisingSortingBufferedOutputFile.hpp>
#include <tarvic/sorting/SortIo.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/util/StringSerialisation.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
	[[noreturn]] void fail(std::string const & text)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << text << std::endl;
		se.finish();
		throw se;
	}

	// fields split at sep; empty fields between two separators are kept, none after a final one
	void split(std::string const & s, char const sep, std::vector<std::string> & fields)
	{
		fields.clear();
		std::string::size_type low = 0;
		while (low < s.size())
		{
			std::string::size_type high = s.find(sep, low);
			if (high == std::string::npos)
				high = s.size();
			fields.push_back(s.substr(low, high - low));
			low = high + 1;
		}
	}

	uint64_t parseNumber(std::string const & text)
	{
		uint64_t v = 0;
		char const * const b = text.data();
		char const * const e = b + text.size();
		auto const r = std::from_chars(b, e, v);
		if (text.empty() || r.ec != std::errc() || r.ptr != e)
			fail("[E] invalid number " + text);
		return v;
	}

	struct Gene
	{
		std::string chr;
		std::string id;
		uint64_t start = 0;

		Gene() {}
		Gene(std::string const & rchr, std::string const & rid, uint64_t const rstart) : chr(rchr), id(rid), start(rstart) {}

		bool operator<(Gene const & O) const
		{
			if (chr != O.chr)
				return chr < O.chr;
			if (start != O.start)
				return start < O.start;
			return id < O.id;
		}

		template<typename stream_type>
		void serialise(stream_type & out) const
		{
			tarvic::util::StringSerialisation::serialiseString(out, chr);
			tarvic::util::StringSerialisation::serialiseString(out, id);
			tarvic::util::NumberSerialisation::serialiseNumber(out, start);
		}

		template<typename stream_type>
		void deserialise(stream_type & in)
		{
			chr = tarvic::util::StringSerialisation::deserialiseString(in);
			id = tarvic::util::StringSerialisation::deserialiseString(in);
			start = tarvic::util::NumberSerialisation::deserialiseNumber(in);
		}
	};

	struct Entry
	{
		std::string chr;
		std::string type;
		std::string geneid;
		std::string transcriptid;
		uint64_t start = 0;
		uint64_t exonnumber = 0;
		std::string line;
		uint64_t generank = 0;

		static unsigned int linetypeToNum(std::string const & type)
		{
			if (type == "gene")
				return 0;
			if (type == "transcript")
				return 1;
			if (type == "exon")
				return 2;
			fail("[E] unknown type " + type + " in Entry::linetypeToNum");
		}

		// exon_number "1" (the quoted form some annotations write) is read as 1
		static uint64_t parseExonNumber(std::string const & text)
		{
			if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
				return parseNumber(text.substr(1, text.size() - 2));
			return parseNumber(text);
		}

		Entry() {}
		explicit Entry(std::string const & rline) : line(rline)
		{
			std::vector<std::string> fields;
			split(line, '\t', fields);
			if (fields.size() < 9)
				fail("[E] invalid line " + line);
			chr = fields[0];
			type = fields[2];
			start = parseNumber(fields[3]);

			std::vector<std::string> attributes;
			split(fields[8], ';', attributes);
			for (std::string & a : attributes)
			{
				std::string::size_type i = 0;
				while (i < a.size() && std::isspace(static_cast<unsigned char>(a[i])))
					++i;
				a.erase(0, i);
				if (a.compare(0, 8, "gene_id ") == 0)
					geneid = a.substr(8);
				else if (a.compare(0, 14, "transcript_id ") == 0)
					transcriptid = a.substr(14);
				else if (a.compare(0, 12, "exon_number ") == 0)
					exonnumber = parseExonNumber(a.substr(12));
			}
		}

		bool operator<(Entry const & O) const
		{
			if (generank != O.generank)
				return generank < O.generank;
			if (chr != O.chr)
				return chr < O.chr;
			if (geneid != O.geneid)
			{
				if (start != O.start)
					return start < O.start;
				return geneid < O.geneid;
			}
			if (transcriptid != O.transcriptid)
				return transcriptid < O.transcriptid;
			unsigned int const ta = linetypeToNum(type);
			unsigned int const tb = linetypeToNum(O.type);
			if (ta != tb)
				return ta < tb;
			return exonnumber < O.exonnumber;
		}

		template<typename stream_type>
		void serialise(stream_type & out) const
		{
			tarvic::util::StringSerialisation::serialiseString(out, chr);
			tarvic::util::StringSerialisation::serialiseString(out, type);
			tarvic::util::StringSerialisation::serialiseString(out, geneid);
			tarvic::util::StringSerialisation::serialiseString(out, transcriptid);
			tarvic::util::StringSerialisation::serialiseString(out, line);
			tarvic::util::NumberSerialisation::serialiseNumber(out, exonnumber);
			tarvic::util::NumberSerialisation::serialiseNumber(out, start);
			tarvic::util::NumberSerialisation::serialiseNumber(out, generank);
		}

		template<typename stream_type>
		void deserialise(stream_type & in)
		{
			chr = tarvic::util::StringSerialisation::deserialiseString(in);
			type = tarvic::util::StringSerialisation::deserialiseString(in);
			geneid = tarvic::util::StringSerialisation::deserialiseString(in);
			transcriptid = tarvic::util::StringSerialisation::deserialiseString(in);
			line = tarvic::util::StringSerialisation::deserialiseString(in);
			exonnumber = tarvic::util::NumberSerialisation::deserialiseNumber(in);
			start = tarvic::util::NumberSerialisation::deserialiseNumber(in);
			generank = tarvic::util::NumberSerialisation::deserialiseNumber(in);
		}
	};

	// a gene_id in the name pool (offset of its first byte) and the gene's rank in sorted order
	struct GeneObject
	{
		uint64_t offset = 0;
		uint64_t rank = 0;
		GeneObject() {}
		GeneObject(uint64_t const roffset, uint64_t const rrank) : offset(roffset), rank(rrank) {}
	};

	struct GeneObjectComparator
	{
		char const * pool;
		explicit GeneObjectComparator(char const * rpool) : pool(rpool) {}
		bool operator()(GeneObject const & A, GeneObject const & B) const { return std::strcmp(pool + A.offset, pool + B.offset) < 0; }
	};

	struct GeneObjectNameGet
	{
		char const * pool;
		GeneObject const * objects;
		GeneObjectNameGet(char const * rpool, GeneObject const * robjects) : pool(rpool), objects(robjects) {}
		char const * get(uint64_t const i) const { return pool + objects[i].offset; }
	};

	// appends id and its NUL at offset; returns the offset after them
	uint64_t idPush(uint64_t const offset, std::vector<char> & pool, std::string const & id)
	{
		pool.resize(std::max<uint64_t>(pool.size(), offset + id.size() + 1));
		std::copy(id.begin(), id.end(), pool.begin() + offset);
		pool[offset + id.size()] = 0;
		return offset + id.size() + 1;
	}

	typedef tarvic::sorting::SerialisingSortingBufferedOutputFile<Gene> gene_sort_type;
	typedef tarvic::sorting::SerialisingSortingBufferedOutputFile<Entry> entry_sort_type;
	uint64_t const recordsPerRun = 64 * 1024;
}

static void printHelpMessage(tarvic::util::ArgInfo const & arginfo)
{
	std::cerr << orvane::Licensing::license() << std::endl;
	std::cerr << "synopsis: " << arginfo.programName << " < in.gtf > out.gtf" << std::endl;
	std::cerr << std::endl;
	std::cerr << "Key=Value pairs:" << std::endl;
	std::cerr << std::endl;
	std::vector<std::pair<std::string, std::string>> const V{
		{"T=<filename>", "prefix for temporary files, default: create files in current directory"}
	};
	orvane::Licensing::printMap(std::cerr, V);
}

static int annotsieve(tarvic::util::ArgInfo const & arginfo)
{
	std::string const tmpprefix = arginfo.getUnparsedValue("T", arginfo.getDefaultTmpFileName());
	std::string const entrieslist = tmpprefix + "_entries_list";
	std::string const genelist = tmpprefix + "_gene_list";
	std::string const entriessort = tmpprefix + "_entries";
	tarvic::sorting::SortIo::registerTempFile(entrieslist);

	// pass 1: comments out at once, kept lines to the list in input order, genes to their sort
	std::unique_ptr<std::ostream> listout(tarvic::sorting::SortIo::openOutput(entrieslist));
	gene_sort_type::unique_ptr_type genesort(new gene_sort_type(genelist, gene_sort_type::RecordsPerRun(recordsPerRun)));
	std::string line;
	uint64_t kept = 0;
	while (std::getline(std::cin, line))
	{
		if (line.empty())
			continue;
		if (line[0] == '#')
		{
			std::cout << line << '\n';
			continue;
		}
		Entry const E(line);
		if (E.type == "gene" || E.type == "transcript" || E.type == "exon")
		{
			if (E.type == "gene")
				genesort->put(Gene(E.chr, E.geneid, E.start));
			E.serialise(*listout);
			if ((++kept % recordsPerRun) == 0)
				std::cerr << "[V] " << kept << std::endl;
		}
	}
	if (std::cin.bad())
		fail("[E] failed to read input");
	listout->flush();
	if (!*listout)
		fail("[E] failed to write " + entrieslist);
	listout.reset();

	// the genes in sorted order give the ranks; the pool is then ordered by name for look-ups
	std::vector<char> pool;
	std::vector<GeneObject> objects;
	{
		gene_sort_type::merger_ptr_type merger(genesort->getMerger());
		Gene G;
		uint64_t offset = 0;
		for (uint64_t rank = 0; merger->getNext(G); ++rank)
		{
			uint64_t const o = offset;
			offset = idPush(offset, pool, G.id);
			objects.push_back(GeneObject(o, rank));
		}
	}
	genesort.reset();
	tarvic::sorting::SortIo::removeFile(genelist);
	std::sort(objects.begin(), objects.end(), GeneObjectComparator(pool.data()));
	GeneObjectNameGet const names(pool.data(), objects.data());
	for (uint64_t i = 1; i < objects.size(); ++i)
		if (std::strcmp(names.get(i - 1), names.get(i)) == 0)
			fail(std::string("[E] gene_id ") + names.get(i) + " has more than one gene line");

	// pass 2: the kept lines get their gene's rank and go through the line sort
	entry_sort_type::unique_ptr_type entrysort(new entry_sort_type(entriessort, entry_sort_type::RecordsPerRun(recordsPerRun)));
	{
		std::unique_ptr<std::istream> listin(tarvic::sorting::SortIo::openInput(entrieslist));
		Entry E;
		while (listin->peek() != std::char_traits<char>::eof())
		{
			E.deserialise(*listin);
			// lower bound of the gene_id among the sorted names
			uint64_t low = 0, high = objects.size();
			while (low < high)
			{
				uint64_t const mid = low + (high - low) / 2;
				if (std::strcmp(names.get(mid), E.geneid.c_str()) < 0)
					low = mid + 1;
				else
					high = mid;
			}
			if (low == objects.size() || E.geneid != names.get(low))
				fail("[E] no gene line for gene_id " + E.geneid + " of line " + E.line);
			E.generank = objects[low].rank;
			entrysort->put(E);
		}
		if (listin->bad())
			fail("[E] failed to read " + entrieslist);
	}
	tarvic::sorting::SortIo::removeFile(entrieslist);

	{
		entry_sort_type::merger_ptr_type merger(entrysort->getMerger());
		Entry E;
		while (merger->getNext(E))
		{
			std::cout << E.line << '\n';
			if (!std::cout)
				break;
		}
	}
	entrysort.reset();
	tarvic::sorting::SortIo::removeFile(entriessort);

	std::cout.flush();
	if (!std::cout)
		fail("[E] failed to write output");
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		tarvic::util::TempFileRemovalContainer::setup();
		tarvic::util::ArgInfo const arginfo(argc, argv);
		for (std::string const & w : arginfo.plainWords)
		{
			if (w == "-v" || w == "--version")
			{
				std::cerr << orvane::Licensing::license();
				return 0;
			}
			if (w == "-h" || w == "--help")
			{
				printHelpMessage(arginfo);
				return 0;
			}
		}
		return annotsieve(arginfo);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
