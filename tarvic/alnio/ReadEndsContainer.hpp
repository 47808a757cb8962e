/*
 * ReadEndsContainer: sorts read ends beyond memory. Records are kept in their compact form
 * in a fixed buffer; a full buffer is sorted (radix sort of the index by the first 8 bytes,
 * then comparison sort inside blocks of equal-key boundaries) and appended as one sorted run
 * to a snappy-compressed temporary file. getDecoder() merges all runs.
 *
 * Double buffering: the container holds two buffers of the given size (both are counted as
 * AutoArrays). When the filling buffer is full it is handed to a background worker thread,
 * which sorts and writes it, while put() goes on filling the other one. At most one run is
 * written at a time, so the runs lie in the file in the order their buffers filled. The threads
 * are set by RunThreads: without background the put() that fills a buffer sorts and writes it
 * itself; `sort` threads sort a run, `pack` threads compress its stretches (0: the run's own
 * thread does). The file is the same whatever the threads.
 *
 * Buffer: entries (UTF-8 length code + compact bytes) grow from the start, one 32-bit index
 * slot per entry grows down from the end, and each entry reserves a second slot as radix
 * scratch. A buffer that cannot hold one record (65 bytes) is refused; sizes beyond what
 * 32-bit slots address (4 GiB) are used as 4 GiB.
 *
 * Records come in one way: put(record) encodes the record (putPair/putFrag build it from
 * alignments first), putEntry takes an entry encodeEntry made elsewhere (on other threads, say);
 * both append it the same way, starting a background run first when the record does not fit (after
 * waiting for the run before); a record that cannot fit even an empty buffer throws a
 * TarvicException naming both sizes. flush() writes the filling buffer as one run (nothing
 * when empty) and returns when all runs are written. prepareDecoding() (once) flushes, closes
 * the file (created empty when no run was written) and frees the buffers; getDecoder()
 * prepares and returns the merger. releaseArray() waits for the worker and frees both
 * buffers. getRuns()/getRunCounts() list the runs written and waited for, which after
 * flush() or prepareDecoding() are all of them. startFlush() hands the filling buffer to the
 * worker (after waiting for the run before) and returns at once, so that the final runs of
 * two containers are sorted and written at the same time; flush(), releaseArray() or
 * prepareDecoding() wait for it.
 *
 * Restart points: a run ends a snappy block every `restartRecords` records and notes the file
 * offset and record count of each stretch (getRunRestarts(), one list per run, in the form
 * SortedFragDecoder takes), so that its decoder can decode a run in several places at once.
 * The temporary file name is registered for removal before the file is created; the file is
 * not removed by this class. Stream errors throw TarvicExceptions; one met by the worker is
 * kept and thrown again by every later put, flush, prepareDecoding and getDecoder (the run is
 * lost, so the container cannot go on). The destructor waits for the worker and never throws.
 *
 * The order of records is the bytewise order of their compact forms, which is the read-end
 * record order for records that differ in a key field.
 */
#ifndef TARVIC_ALNIO_READENDSCONTAINER_HPP
#define TARVIC_ALNIO_READENDSCONTAINER_HPP

#include <tarvic/alnio/CompactReadEndsBase.hpp>
#include <tarvic/alnio/ReadEnds.hpp>
#include <tarvic/alnio/SortedFragDecoder.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/SnappyOutputStream.hpp>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		// the threads of the runs: with background, a full buffer is sorted and written on a
		// worker of its own while put() fills the other one (else put() does it); sort threads
		// sort one run (the run's own thread counted), pack threads compress its stretches
		// beside the run's own thread (0: the run's thread compresses them)
		struct ReadEndsRunThreads
		{
			bool background = true;
			unsigned int sort = 3;
			unsigned int pack = 3;
		};

		struct ReadEndsContainer
		{
			typedef ReadEndsContainer this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef tarvic::lz::SnappyOutputStream<std::ostream> snappy_writer_type;

			// records between two restart points of a run
			static uint64_t constexpr restartRecords = 1024;

			typedef ReadEndsRunThreads RunThreads;

			ReadEndsContainer(uint64_t const bufferBytes, std::string const & rtempFileName, bool const rcopyAlignments = false,
				RunThreads const & rthreads = RunThreads());
			~ReadEndsContainer();
			ReadEndsContainer(ReadEndsContainer const &) = delete;
			ReadEndsContainer & operator=(ReadEndsContainer const &) = delete;

			template<typename header_type>
			void putPair(BamAlignment const & read1, BamAlignment const & read2, header_type const & header, uint64_t const tagId = 0)
			{
				ReadEnds const RE(read1, read2, header, copyAlignments, tagId);
				put(RE);
			}

			template<typename header_type>
			void putFrag(BamAlignment const & read, header_type const & header, uint64_t const tagId = 0)
			{
				ReadEnds const RE(read, header, copyAlignments, tagId);
				put(RE);
			}

			/* entries built elsewhere (e.g. on other threads) and appended here */

			// the most bytes encodeEntry writes
			static uint64_t constexpr maxEntryLength = ReadEndsBase::maxCompactGetLength + 1 + 6;
			// writes the entry of a record without alignment copies (length code, compact form,
			// count byte 0), as put() stores it, to out; returns its length; throws as put()
			// for values the compact form cannot hold
			static uint64_t encodeEntry(ReadEndsBase const & RE, uint8_t * const out);
			// appends an entry written by encodeEntry (its bytes as put(record) would have
			// stored them) and returns its length; errors as put()
			uint64_t putEntry(uint8_t const * const entry);
			// whether put keeps alignment copies (then entries of encodeEntry lack them)
			bool copiesAlignments() const { return copyAlignments; }

			uint64_t getBufferBytes() const { return A.size() * sizeof(uint32_t); }
			uint64_t getNumEntries() const { return A.size() - indexPos; }
			uint64_t getFreeSpace() const
			{
				return getBufferBytes() - dataPos - 2 * sizeof(uint32_t) * getNumEntries();
			}
			
			void put(ReadEnds const & RE);
			void startFlush();
			void flush();
			void releaseArray();
			void prepareDecoding();
			// the merge of all runs, decoded ahead on `workers` threads (SortedFragDecoder)
			SortedFragDecoder::unique_ptr_type getDecoder(unsigned int const workers = SortedFragDecoder::getDefaultWorkers());

			std::vector<std::pair<uint64_t, uint64_t> > const & getRuns() const { return runs; }
			std::vector<uint64_t> const & getRunCounts() const { return runCounts; }
			SortedFragDecoder::Restarts const & getRunRestarts() const { return runRestarts; }

			private:
			uint8_t * getData() { return reinterpret_cast<uint8_t *>(A.begin()); }
			// the buffer being filled
			tarvic::autoarray::AutoArray<uint32_t> A;
			// the other buffer: free, or being sorted and written by the worker
			tarvic::autoarray::AutoArray<uint32_t> B;
			// next free byte of the data area
			uint64_t dataPos;
			// lowest used index slot (A.size() when empty)
			uint64_t indexPos;
			std::string tempFileName;
			std::unique_ptr<std::ostream> tempFileOut;
			std::unique_ptr<snappy_writer_type> snappyOut;
			std::vector<std::pair<uint64_t, uint64_t> > runs;
			std::vector<uint64_t> runCounts;
			SortedFragDecoder::Restarts runRestarts;
			bool copyAlignments;
			uint64_t minEntryLength;
			bool decodingPrepared;

			// background run: the thread, the run it wrote (valid when the thread ended
			// without error) and the first error any run met
			std::thread worker;
			std::pair<uint64_t, uint64_t> workerRun;
			uint64_t workerCount;
			std::vector<std::pair<uint64_t, uint64_t> > workerRestarts;
			bool workerRunValid;
			std::exception_ptr workerError;
			// set (release) by the worker after it stored workerError, so that put() can look
			// without waiting for the worker
			std::atomic<bool> workerFailed;

			RunThreads const threads;
			// the entry of a record with alignment copies, before it is appended
			std::vector<uint8_t> copyBuffer;

			void openOutput();
			// makes room for an entry taking `need` bytes with `l` compact bytes (starting a
			// run when the buffer is full); throws when it cannot fit an empty buffer
			void reserve(uint64_t const need, uint64_t const l);
			// putEntry without the look at the worker
			uint64_t putEntryChecked(uint8_t const * const entry);
			// hands the filling buffer (when not empty) to the worker, after waiting for the
			// run before; throws a kept worker error
			void startRun();
			// joins the worker and notes the run it wrote
			void waitForWorker();
			void throwWorkerError() const;
			// sorts the entries of buffer B and writes them as one run (on the worker)
			void writeRun(uint64_t const runIndexPos, uint64_t const runMinEntryLength);
		};
	}
}
#endif
