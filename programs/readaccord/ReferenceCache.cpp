/*
 * Loads reference sequences from an indexed FASTA file on demand and hands them out as shared
 * handles. The constructor checks the index against the alignment header, so one id addresses the
 * same sequence in the index, header, full names and slots. get() fills a slot through loadSeq()
 * and loadString(), put() can empty it, and one mutex guards both.
 */
#include <ReferenceCache.hpp>
#include <Fail.hpp>

#include <tarvic/fastx/DNABaseCodes.hpp>
#include <tarvic/fastx/FastAIndexGenerator.hpp>

#include <fstream>
#include <iostream>

namespace accord
{
	std::unique_ptr<tarvic::fastx::FastAIndex> ReferenceCache::loadIndex(std::string const & fn, std::string const & tmpPrefix)
	{
		std::string const fai = fn + ".fai";
		// Must run before the load below; the constructor later reads the long-names file named
		// here.
		tarvic::fastx::FastAIndexGenerator::generate(fn, fai, 0, fn + ".fai.longnames", tmpPrefix);
		return tarvic::fastx::FastAIndex::load(fai);
	}

	// Pindex is declared before the two vectors, so it is ready when they take their size from it.
	// The file name and header are held by reference and must outlive the cache.
	ReferenceCache::ReferenceCache(std::string const & fn, std::string const & tmpPrefix, tarvic::alnio::BamHeader const & rheader)
	: fastaFileName(fn), Pindex(loadIndex(fn, tmpPrefix)), VuseCnt(Pindex->size()), Vref(Pindex->size()), header(rheader)
	{
		uint64_t const n = Pindex->size();
		if (n != header.getNumRef())
			fail("[E] number of sequences in FastA " + std::to_string(n) + " does not match number of sequences in BAM file " + std::to_string(header.getNumRef()));
		for (uint64_t i = 0; i < n; ++i)
		{
			std::string const iname = (*Pindex)[i].name;
			std::string const hname = header.getRefIDName(static_cast<int64_t>(i));
			if (iname != hname)
				fail("[E] name mismatch " + iname + " != " + hname);
			if ((*Pindex)[i].length != static_cast<uint64_t>(header.getRefIDLength(static_cast<int64_t>(i))))
				fail("[E] length mismatch " + iname + " != " + hname);
		}
		std::string const longnames = fn + ".fai.longnames";
		std::cerr << "[V] loading names...";
		std::ifstream in(longnames);
		if (!in)
			fail("[E] cannot open " + longnames);
		std::string line;
		while (std::getline(in, line))
			if (!line.empty())
				Vfullnames.push_back(line);
		// The loop ends at end of file and on a read error alike; bad() tells them apart.
		if (in.bad())
			fail("[E] cannot read " + longnames);
		if (Vfullnames.size() != n)
			fail("[E] " + longnames + " holds " + std::to_string(Vfullnames.size()) + " names for " + std::to_string(n) + " sequences");
		std::cerr << "done." << std::endl;
	}

	std::string ReferenceCache::loadString(uint64_t const id) const
	{
		std::ifstream in(fastaFileName, std::ios::binary);
		if (!in)
			fail("[E] cannot open " + fastaFileName);
		tarvic::autoarray::AutoArray<char> const A = Pindex->readSequence(in, static_cast<int64_t>(id));
		std::string seq(A.size(), 'N');
		for (uint64_t i = 0; i < A.size(); ++i)
			seq[i] = tarvic::fastx::remapChar(tarvic::fastx::mapChar(A[i]));
		return seq;
	}

	RefEntryPtr ReferenceCache::loadSeq(uint64_t const id) const
	{
		return std::make_shared<RefEntry>(id, loadString(id), Vfullnames.at(id));
	}

	RefEntryPtr ReferenceCache::get(uint64_t const id)
	{
		// Held during the file read too, so calls for other ids wait.
		std::lock_guard<std::mutex> const guard(lock);
		if (VuseCnt.at(id).load() == 0)
		{
			Vref.at(id) = loadSeq(id);
			VuseCnt.at(id) = 1;
			std::cerr << "[V] reference cache loading " << Vref.at(id)->fullname << std::endl;
		}
		return Vref.at(id);
	}

	RefEntryPtr ReferenceCache::put(RefEntryPtr const & entry)
	{
		std::lock_guard<std::mutex> const guard(lock);
		uint64_t const id = entry->id;
		if (--VuseCnt.at(id) == 0)
		{
			std::cerr << "[V] reference cache deallocating " << entry->fullname << std::endl;
			// Drops only the cache's handle; the entry lives while a caller holds another.
			Vref.at(id).reset();
		}
		// Lets a caller write h = cache.put(h) to release its own handle as well.
		return RefEntryPtr();
	}
}
