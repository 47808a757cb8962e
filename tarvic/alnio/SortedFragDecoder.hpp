/*
 * SortedFragDecoder: merges the sorted runs of a ReadEndsContainer's temporary file and
 * returns the read ends in ascending order.
 *
 * Order: by the read-end record order; of two records equal in all key fields the one of the
 * higher run index comes first, and records of one run keep their order in the run.
 *
 * Decoding ahead: the runs are decompressed and decoded in batches of records ahead of the
 * merge by `workers` background threads (no more than there are stretches to decode), each
 * reading the file through a stream of its own; with 0 workers (or when no thread can be
 * started) the caller decodes each batch when the merge needs it. At most `aheadBatches`
 * batches per run wait decoded or being decoded; the batch size shrinks with the number of
 * runs (all batches together stay within about `batchBudgetBytes`, or use 64 records per batch
 * when there are very many runs), so memory stays bounded. The merge itself compares a
 * fixed-width key that each record carries in its batch (a loser tree over the run heads), so
 * the calling thread does little more than hand records over.
 *
 * Restart points: a run may be given as a list of (file offset, record count) points, each
 * on a snappy block boundary and a record boundary, the first at the run's start (as
 * ReadEndsContainer writes them). The batches that start at a restart point are independent,
 * so the workers decode the batches ahead in one run side by side; this matters for input
 * whose runs are consumed one after the other (coordinate-sorted input). A batch takes whole
 * stretches between restart points while they fit, and otherwise a part of one, which is then
 * decoded after the part before it. Without restart points each run is one stretch.
 *
 * getNext(record) -> false when all runs are exhausted; getNext(vector) appends. Both are
 * called from one thread. A run cut short (it holds fewer records than its count, or its
 * blocks are cut) or a damaged record throws a TarvicException from getNext once the records
 * that the merge can hand out before the missing one are handed out; the error is kept and
 * thrown again by every later getNext. The constructors throw when the file cannot be opened,
 * and the one with restart points when a list is missing or its offsets do not rise inside the
 * run (a stretch holding fewer records than its count is a run cut short).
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
			// the restart points of every run: points[i] lists those of run i, (file offset,
			// records from there to the next point or the run's end), offsets ascending from the
			// run's start, within the run
			struct Restarts
			{
				std::vector<std::vector<std::pair<uint64_t, uint64_t> > > points;
				explicit Restarts(std::vector<std::vector<std::pair<uint64_t, uint64_t> > > rpoints) : points(std::move(rpoints)) {}
			};
			// runs: as above, with their restart points
			SortedFragDecoder(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & runs,
				Restarts const & restarts, unsigned int const workers = getDefaultWorkers());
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
