/*
 * SortedFragDecoder: merges the sorted runs of a ReadEndsContainer's temporary file and
 * returns the read ends in ascending order.
 *
 * One snappy range reader per run (reading past a run's end throws); a heap holds the next
 * record of every run with records left. Of two records equal in all key fields the one of
 * the higher run index comes first. getNext(record) -> false when all runs are exhausted;
 * getNext(vector) appends. A run cut short or a damaged record throws a TarvicException.
 * The decoder owns its readers and closes the file when destroyed; it does not remove it.
 */
#ifndef TARVIC_ALNIO_SORTEDFRAGDECODER_HPP
#define TARVIC_ALNIO_SORTEDFRAGDECODER_HPP

#include <tarvic/alnio/ReadEnds.hpp>
#include <tarvic/lz/SnappyInputStreamArrayFile.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		// Heap order: true when a must come out after b.
		struct ReadEndsHeapPairComparator
		{
			bool operator()(std::pair<uint64_t, ReadEnds> const & a, std::pair<uint64_t, ReadEnds> const & b) const
			{
				int const c = a.second.compare(b.second);
				if (c)
					return c > 0;
				// equal keys: the higher run index first
				return a.first < b.first;
			}
		};

		struct SortedFragDecoder
		{
			typedef SortedFragDecoder this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::pair<uint64_t, ReadEnds> heap_element;

			std::unique_ptr<tarvic::lz::SnappyInputStreamArrayFile> arrays;
			std::vector<uint64_t> counts;
			std::vector<uint64_t> taken;
			std::vector<heap_element> heap;
			ReadEndsHeapPairComparator order;

			SortedFragDecoder(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & runs, std::vector<uint64_t> const & rcounts);

			bool getNext(ReadEnds & RE);
			bool getNext(std::vector<ReadEnds> & V);

			private:
			// reads the next record of run i into RE, when the run has records left
			bool readRun(uint64_t const i, ReadEnds & RE);
		};
	}
}
#endif
