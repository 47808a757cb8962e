/*
 * SortedFragDecoder: merges the sorted runs of a ReadEndsContainer's temporary file and
 * returns the read ends in ascending order.
 *
 * Order: by the read-end record order; of two records equal in all key fields the one of the
 * higher run index comes first, and records of one run keep their order in the run.
 *
 * Decoding ahead: the runs are decompressed and decoded in batches of records ahead of the
 * merge by `workers` background threads (no more than there are runs), each reading the file
 * through a stream of its own; with 0 workers (or when no thread can be started) the caller
 * decodes each batch when the merge needs it. At most `aheadBatches` batches per run wait
 * decoded; the batch size shrinks with the number of runs (all batches together stay within
 * about `batchBudgetBytes`, or use 64 records per batch when there are very many runs), so
 * memory stays bounded. The merge itself compares a fixed-width key that each record carries
 * in its batch (a loser tree over the run heads), so the calling thread does little more than
 * hand records over.
 *
 * getNext(record) -> false when all runs are exhausted; getNext(vector) appends. Both are
 * called from one thread. A run cut short (it holds fewer records than its count, or its
 * blocks are cut) or a damaged record throws a TarvicException from getNext once the records
 * that the merge can hand out before the missing one are handed out; the error is kept and
 * thrown again by every later getNext. The constructor throws when the file cannot be opened.
 * The destructor stops the workers (also in the middle of a merge), never throws, closes the
 * file and does not remove it.
 */
#ifndef TARVIC_ALNIO_SORTEDFRAGDECODER_HPP
#define TARVIC_ALNIO_SORTEDFRAGDECODER_HPP

#include <tarvic/alnio/ReadEnds.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct SortedFragDecoder
		{
			typedef SortedFragDecoder this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			static unsigned int constexpr aheadBatches = 3;
			static uint64_t constexpr batchBudgetBytes = 8ull * 1024 * 1024;
			static uint64_t constexpr minBatchRecords = 64;
			static uint64_t constexpr maxBatchRecords = 4096;

			// runs: (start, end) file offsets of each run (on snappy block boundaries);
			// rcounts: the number of records of each run
			SortedFragDecoder(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & runs, std::vector<uint64_t> const & rcounts,
				unsigned int const workers = getDefaultWorkers());
			~SortedFragDecoder();
			SortedFragDecoder(SortedFragDecoder const &) = delete;
			SortedFragDecoder & operator=(SortedFragDecoder const &) = delete;

			bool getNext(ReadEnds & RE);
			bool getNext(std::vector<ReadEnds> & V);

			// background decoders used when none are given: 3, fewer on small machines
			static unsigned int getDefaultWorkers();

			// the records a batch holds for a file of `runs` runs
			static uint64_t getBatchRecords(uint64_t const runs);

			// the key fields in 43 bytes (six words) whose lexicographic order is the record order;
			// the low 40 bits of the last word are zero
			struct Key
			{
				uint64_t w[6];
			};
			static Key makeKey(ReadEndsBase const & R);

			private:
			struct Impl;
			std::unique_ptr<Impl> impl;
		};
	}
}
#endif
