/*
 * SnappyAlignmentMergeInput: merges the sorted runs of the collation's temporary file in read-name
 * order (BamAlignmentNameComparator).
 *
 * A run is (start offset in the file, number of records); its content is one snappy block stream
 * of records, each a 4-byte little-endian length and the record. construct(runs, filename) opens
 * one SnappyOffsetFileInputStream per run that has records; when the system refuses one of these
 * handles it prints "[V] failed to open a file handle for each single collation block, trying to
 * merge through a single file handle" to standard error and reads all runs through one shared
 * handle instead. Then it reads the first record of each run.
 *
 * readAlignment(out) -> false when every run is exhausted; otherwise out receives the smallest
 * current record by swapping buffers (records that compare equal leave in no fixed order).
 *
 * Errors (TarvicException): a run that ends before its recorded count, a record too short for
 * its name, and those of the snappy layer and the record framing.
 */
#ifndef TARVIC_ALNIO_SNAPPYALIGNMENTMERGEINPUT_HPP
#define TARVIC_ALNIO_SNAPPYALIGNMENTMERGEINPUT_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentHeapComparator.hpp>
#include <tarvic/alnio/BamAlignmentNameComparator.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/SnappyOffsetFileInputStream.hpp>
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct SnappyAlignmentMergeInput
		{
			typedef SnappyAlignmentMergeInput this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef BamAlignmentHeapComparator<BamAlignmentNameComparator> heap_comparator_type;

			tarvic::aio::InputStreamInstance::unique_ptr_type sharedInput;
			std::vector< std::pair<uint64_t, uint64_t> > runs;
			std::vector<tarvic::lz::SnappyOffsetFileInputStream::unique_ptr_type> streams;
			std::vector<BamAlignment> algns;
			BamAlignmentNameComparator namecomp;
			heap_comparator_type heapcomp;
			std::priority_queue<uint64_t, std::vector<uint64_t>, heap_comparator_type> Q;

			SnappyAlignmentMergeInput(std::vector< std::pair<uint64_t, uint64_t> > const & rruns, std::string const & filename);

			static unique_ptr_type construct(std::vector< std::pair<uint64_t, uint64_t> > const & runs, std::string const & filename)
			{
				return unique_ptr_type(new this_type(runs, filename));
			}

			bool readAlignment(BamAlignment & out);

			private:
			void readRecord(uint64_t const i);
			static std::vector< std::pair<uint64_t, uint64_t> > nonEmpty(std::vector< std::pair<uint64_t, uint64_t> > const & runs);
		};
	}
}
#endif
