/*
 * BamAlignmentSortingCircularHashEntryOverflow: the bounded overflow buffer of the mate
 * collation. The circular hash moves waiting reads here when it has no room; when the buffer is
 * full it is sorted by read name (BamAlignmentNameComparator): mates that meet here are kept in
 * memory and handed back, every other record is written as one sorted snappy run to the
 * temporary file. At the end constructMergeInput() returns the merge of all runs.
 *
 * The buffer of "collistsize" bytes is used from both ends: entries (4-byte little-endian
 * length, then the record) grow upwards from the start, 64-bit entry offsets grow downwards from
 * the end. The temporary file is registered for removal and then created exclusively by the
 * constructor; the file itself is removed by whoever consumes the merge (or at exit).
 *
 * Calls:
 *  - needFlush(length, newEntry): whether write(..., length, newEntry, ...) would not fit. Throws
 *    "tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::needFlush(): buffer is too
 *    small for single alignment." when it would not fit into the empty buffer.
 *  - write(bytes, length, newEntry, total): append a piece of an entry of total bytes (the first
 *    piece with newEntry true). Throws "BamAlignmentSortingCircularHashEntryOverflow::write():
 *    need flush for <total> bytes." when it does not fit.
 *  - flush(): sort, keep the pairs, write the rest as a run. Throws on a failed tellp ("...
 *    tellp() failed on output stream") and on write errors of the file.
 *  - getFlushBufEntry(p, length) -> next kept record (read 1 before its mate); false when none
 *    is left, and the buffer is empty again.
 *  - constructMergeInput(): writes everything left, closes the file, releases the buffer, and
 *    returns the merge of the runs. Nothing else may be called afterwards.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTSORTINGCIRCULARHASHENTRYOVERFLOW_HPP
#define TARVIC_ALNIO_BAMALIGNMENTSORTINGCIRCULARHASHENTRYOVERFLOW_HPP

#include <tarvic/alnio/BamAlignmentNameComparator.hpp>
#include <tarvic/alnio/SnappyAlignmentMergeInput.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentSortingCircularHashEntryOverflow
		{
			typedef BamAlignmentSortingCircularHashEntryOverflow this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			std::string const tmpfilename;
			tarvic::aio::OutputStreamInstance::unique_ptr_type PCOS;
			std::ostream & COS;
			tarvic::autoarray::AutoArray<uint64_t> B;
			uint64_t * const oa;
			uint64_t * oc;
			uint8_t * const da;
			uint8_t * dc;
			BamAlignmentNameComparator comparator;
			std::vector< std::pair<uint64_t, uint64_t> > runs;
			uint64_t flushBufRead;
			uint64_t flushBufCount;

			BamAlignmentSortingCircularHashEntryOverflow(std::string const & rtmpfilename, uint64_t const size);

			uint64_t getNumEntries() const { return oa - oc; }
			uint64_t getLength(uint64_t const i) const { return BamAlignmentNameComparator::getLength(da + oc[i]); }
			std::vector< std::pair<uint64_t, uint64_t> > const & getRuns() const { return runs; }

			bool needFlush(uint64_t const length, bool const newEntry) const;
			void write(uint8_t const * p, uint64_t const length, bool const newEntry, uint64_t const total);
			void flush() { flush(true); }
			bool getFlushBufEntry(uint8_t const * & p, uint64_t & length);
			SnappyAlignmentMergeInput::unique_ptr_type constructMergeInput();

			private:
			void flush(bool const keepPairs);
			void empty();
		};
	}
}
#endif
