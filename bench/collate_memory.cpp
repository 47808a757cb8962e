// Collates a generated stream of paired reads and reports peak memory against the sizes the
// hash bits and list size set. Usage: collate_memory <records> <hashbits> <listsize> <tmpfile>
// Mates lie up to a window of records apart, so many meet in the hash, many go through the
// overflow and its runs.
#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/BamAlignmentEncoderBase.hpp>
#include <tarvic/alnio/BamSeqEncodeTable.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/MemUsage.hpp>

#include <cstdlib>
#include <iostream>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace
{
	// A synthetic decoder makes paired records on demand, and main runs them through the collating
	// decoder while measuring memory. The first read of a pair is emitted at once and its mate is
	// queued with a later emission index, which spreads mates apart as in coordinate-sorted input.
	// main counts complete and incomplete pairs, prints the memory figures beside the configured
	// sizes, and fails unless the pairs account for all records.
	struct GeneratedPairs : public tarvic::alnio::BamAlignmentDecoder
	{
		uint64_t const records;
		uint64_t const window;
		// Records handed out so far; it also serves as the clock for pending and as the source of
		// positions.
		uint64_t emitted;
		uint64_t nextPair;
		std::mt19937_64 rng;
		// (emission index, pair id) of read 2 records waiting for their turn
		std::priority_queue<std::pair<uint64_t, uint64_t>, std::vector<std::pair<uint64_t, uint64_t> >, std::greater<> > pending;
		tarvic::alnio::BamHeader header;
		tarvic::alnio::BamSeqEncodeTable seqenc;
		tarvic::fastx::EntityBuffer<uint8_t> buffer;
		std::string seq, qual;
		// One operation of code 0 (M in BAM) over 100 bases; its length has to agree with that of
		// seq.
		std::vector<std::pair<int, int> > cigar;

		GeneratedPairs(uint64_t const rrecords, uint64_t const rwindow)
		: records(rrecords), window(rwindow), emitted(0), nextPair(0), rng(1),
		  header("@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:2000000000\n"), seq(100, 'A'), qual(100, 'I'), cigar{{0, 100}}
		{
		}

		void make(uint64_t const pair, uint32_t const flags)
		{
			// The name depends on the pair id alone, so both mates get the same one and can be
			// matched by it.
			std::string const name = "gen:1:" + std::to_string(pair % 1000) + ":" + std::to_string(pair);
			buffer.reset();
			tarvic::alnio::BamAlignmentEncoderBase::encodeAlignment(buffer, seqenc, name.c_str(), static_cast<uint32_t>(name.size()),
				0, static_cast<int32_t>(emitted % 1000000000), 60, flags, cigar, 0, 0, 0,
				seq.c_str(), static_cast<uint32_t>(seq.size()), qual.c_str(), 33);
			// The encoded bytes move into the inherited alignment, and the returned length
			// completes the record.
			alignment.recordLength = buffer.swapBuffer(alignment.data);
		}

		bool readAlignmentInternal(bool const delayPutRank = false) override
		{
			if (emitted == records)
				return false;
			// A mate goes out when its turn has come, or when the remaining slots are just enough
			// for those waiting. With 4 records and both mates due late, two first reads go out,
			// then 2 slots face 2 waiting mates and the queue drains. An even record count
			// therefore ends with no mate left over.
			if (!pending.empty() && (pending.top().first <= emitted || records - emitted <= pending.size()))
			{
				make(pending.top().second, 0x1 | 0x80);
				pending.pop();
			}
			else
			{
				make(nextPair, 0x1 | 0x40);
				// The mate is due 1 to window emissions later; if several are due together, the
				// extra ones go out in the following calls.
				pending.push(std::make_pair(emitted + 1 + rng() % window, nextPair));
				nextPair += 1;
			}
			emitted += 1;
			// A caller that delays the rank has to assign it itself.
			if (!delayPutRank)
				putRank();
			return true;
		}

		tarvic::alnio::BamHeader const & getHeader() const override { return header; }
	};
}

int main(int argc, char * argv[])
{
	if (argc < 5)
	{
		std::cerr << "usage: " << argv[0] << " <records> <hashbits> <listsize> <tmpfile>" << std::endl;
		return 1;
	}
	try
	{
		uint64_t const records = std::stoull(argv[1]);
		uint32_t const hashbits = std::stoul(argv[2]);
		uint64_t const listsize = std::stoull(argv[3]);
		tarvic::util::MemUsage const before;
		GeneratedPairs gen(records, 200000);
		uint64_t pairs = 0, other = 0;
		{
			// The generated flags, 0x41 and 0x81, share no bit with 0x900.
			tarvic::alnio::CircularHashCollatingBamDecoder C(gen, argv[4], 0x900, hashbits, listsize);
			std::pair<tarvic::alnio::BamAlignment const *, tarvic::alnio::BamAlignment const *> P;
			while (C.tryPair(P))
			{
				// A null on either side means a record came out without its mate.
				if (P.first && P.second)
					pairs += 1;
				else
					other += 1;
			}
			std::cout << "runs " << C.getNumRuns() << std::endl;
		}
		tarvic::util::MemUsage const after;
		uint64_t ring = 1;
		// Finds the smallest power of two that holds 220 bytes per hash slot: for hashbits = 10,
		// 225280 is rounded up to 262144.
		while (ring < 220ull << hashbits)
			ring <<= 1;
		std::cout << "records " << records << " pairs " << pairs << " other " << other << std::endl;
		std::cout << "hash ring " << ring << " bytes, list " << listsize << " bytes" << std::endl;
		std::cout << "before " << before << std::endl << "after " << after << std::endl;
		std::cout << "peak accounted arrays " << tarvic::autoarray::AutoArray_peakmemusage.load() << " bytes" << std::endl;
		std::cout << "peak rss " << after.peakrsskb * 1024 << " bytes" << std::endl;
		if (pairs * 2 != records || other)
		{
			std::cerr << "[E] not every pair came out" << std::endl;
			return 1;
		}
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
	return 0;
}
