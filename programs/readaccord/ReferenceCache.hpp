/*
 * ReferenceCache: the reference sequences of readaccord, one at a time.
 *
 * The constructor brings the FASTA index (<fasta>.fai) and the long-names file
 * (<fasta>.fai.longnames) up to date (made when missing or older than the FASTA file, through
 * temporary files named from tmpPrefix), loads them and checks that the FASTA file and the
 * alignment header list the same sequences in the same order with the same lengths; a difference
 * throws "[E] number of sequences ...", "[E] name mismatch ..." or "[E] length mismatch ...".
 *
 * get(id) returns the entry of reference id (its sequence upper-case, every non-ACGT letter as N,
 * and its full header line), reading it from the FASTA file when nobody holds it; put(entry) gives
 * it back and returns an empty handle. The sequence is dropped when its use count reaches 0 and
 * the last handle goes. Both hold the cache's lock.
 */
#ifndef READACCORD_REFERENCECACHE_HPP
#define READACCORD_REFERENCECACHE_HPP

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/fastx/FastAIndex.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace accord
{
	struct RefEntry
	{
		uint64_t id;
		std::string seq;
		std::string fullname;

		RefEntry(uint64_t const rid, std::string rseq, std::string rfullname) : id(rid), seq(std::move(rseq)), fullname(std::move(rfullname)) {}
	};

	typedef std::shared_ptr<RefEntry> RefEntryPtr;

	struct ReferenceCache
	{
		explicit ReferenceCache(std::string const & fastaFileName, std::string const & tmpPrefix, tarvic::alnio::BamHeader const & header);

		static std::unique_ptr<tarvic::fastx::FastAIndex> loadIndex(std::string const & fastaFileName, std::string const & tmpPrefix);

		RefEntryPtr get(uint64_t const id);
		RefEntryPtr put(RefEntryPtr const & entry);
		std::string loadString(uint64_t const id) const;
		RefEntryPtr loadSeq(uint64_t const id) const;

		private:
		std::string const & fastaFileName;
		std::unique_ptr<tarvic::fastx::FastAIndex> Pindex;
		std::vector<std::string> Vfullnames;
		std::vector<std::atomic<uint32_t>> VuseCnt;
		std::vector<RefEntryPtr> Vref;
		std::mutex lock;
		tarvic::alnio::BamHeader const & header;
	};
}
#endif
