/*
 * CircularHashCollatingBamDecoder: reads the records of any alignment reader and hands them out
 * as mate pairs, single-end reads and orphans whose mate never came.
 *
 * Waiting reads are kept in a circular hash (2^hashbits slots, 220 bytes per slot rounded up to
 * a power of two) keyed by the hash of the read name; what does not fit goes to the bounded
 * overflow buffer (overflow size bytes) which, when full, hands back the pairs it holds and writes
 * the rest as a sorted snappy run to the temporary file. At the end of the input the hash and the
 * overflow are flushed the same way and a merge of the runs in read-name order pairs the rest.
 * Memory is bounded by the two sizes.
 *
 * Output order: while reading, pairs as soon as the second mate arrives, single-end reads in
 * input order, and after each overflow flush the pairs found there in name order; then the pairs
 * of the final flush; then the merge in name order, giving pairs and orphans.
 *
 * Calls:
 *  - constructor (reader, temporary file name, exclude mask, hashbits, overflow size): the reader
 *    is not owned and must outlive this object. The temporary file is registered for removal and
 *    created at once; it is removed when this object goes. Records with a flag in the exclude
 *    mask are never returned (still shown to the callbacks and counted by getRank()).
 *    Throws a TarvicException when hashbits is above 23 or the overflow size is 0 or above 2^62.
 *  - process() -> the next output entry, or null at the end; its pointers are valid until the
 *    next call.
 *  - tryPair(P) -> false at the end; otherwise P is (read 1, read 2) for a pair, (read, null) for
 *    a single-end read or an orphan read 1, (null, read) for an orphan that is not read 1. The
 *    records are copies owned by this object, valid until the next call.
 *  - setInputCallback(cb) / addInputCallback(cb): callbacks (not owned) that see every input
 *    record once, in input order.
 *  - getHeader(), getRank(): of the wrapped reader.
 * A BackgroundAlignmentDecoder (or one of its shards) as the reader computes the name hashes on
 * its thread; the collation looks at the next records it holds to prefetch their hash slots and
 * entries. stopInput() (any thread) stops such a reader, so that a collation waiting for records
 * ends with its "stopped" exception.
 * Errors of the reader, the hash, the overflow, the merge and the snappy layer pass through; a
 * record that does not fit into the hash is refused with a TarvicException.
 */
#ifndef TARVIC_ALNIO_CIRCULARHASHCOLLATINGBAMDECODER_HPP
#define TARVIC_ALNIO_CIRCULARHASHCOLLATINGBAMDECODER_HPP

#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/BamAlignmentSortingCircularHashEntryOverflow.hpp>
#include <tarvic/alnio/CollatingBamDecoderAlignmentInputCallback.hpp>
#include <tarvic/alnio/SnappyAlignmentMergeInput.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/hashing/CircularHash.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		// on cache lines of its own (the collating thread changes it for every record), so that no
		// neighbour on the stack or heap that another thread changes shares them
		struct alignas(64) CircularHashCollatingBamDecoder
		{
			typedef CircularHashCollatingBamDecoder this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef BamAlignmentSortingCircularHashEntryOverflow overflow_type;
			typedef tarvic::hashing::CircularHash<overflow_type> hash_type;

			static uint32_t getBytesPerSlot() { return 220; }
			static uint32_t getMaxHashBits() { return 23; }

			struct OutputBufferEntry
			{
				uint8_t const * Da;
				uint64_t blocksizea;
				uint8_t const * Db;
				uint64_t blocksizeb;
				bool fsingle;
				bool fpair;
				bool forphan1;
				bool forphan2;

				OutputBufferEntry() : Da(nullptr), blocksizea(0), Db(nullptr), blocksizeb(0), fsingle(false), fpair(false), forphan1(false), forphan2(false) {}

				bool hasFlag() const { return fsingle || fpair || forphan1 || forphan2; }
			};

			enum state_type
			{
				state_reading_flush = 0,
				state_reading_flush_read = 1,
				state_final_flush = 2,
				state_final_flush_read = 3,
				state_reading = 4,
				state_merge_setup = 5,
				state_merging = 6,
				state_done = 7
			};

			BamAlignmentDecoder & wrapped;
			// the same reader when it runs on a thread of its own (or is a shard of one, read as
			// consumer backgroundConsumer): it hands over the name hashes and lets the next
			// records be seen early, for prefetching
			BackgroundAlignmentDecoder * background;
			unsigned int backgroundConsumer;
			BamAlignment & algn;
			BamAlignment mergeAlgn[2];
			uint32_t mergeToggle;
			std::string const tmpfilename;
			overflow_type::unique_ptr_type overflow;
			hash_type::unique_ptr_type hash;
			tarvic::autoarray::AutoArray<uint8_t> copyBuffer;
			SnappyAlignmentMergeInput::unique_ptr_type mergeInput;
			state_type state;
			std::vector<CollatingBamDecoderAlignmentInputCallback *> inputCallbacks;
			OutputBufferEntry outputBuffer;
			BamAlignment outA;
			BamAlignment outB;
			uint32_t const excludeMask;
			bool callbacksDone;
			uint64_t numRuns;
			// the largest record (with its 8 bytes of entry head) the collation takes: the ring of
			// the hash the user set, which can exceed this shard's own ring
			uint64_t recordRingLimit;

			CircularHashCollatingBamDecoder(BamAlignmentDecoder & rwrapped, std::string const & rtmpfilename,
				uint32_t const rexcludeMask, uint32_t const hashbits, uint64_t const overflowSize);
			~CircularHashCollatingBamDecoder();

			OutputBufferEntry const * process();
			bool tryPair(std::pair<BamAlignment const *, BamAlignment const *> & P);

			void setInputCallback(CollatingBamDecoderAlignmentInputCallback * cb)
			{
				inputCallbacks.clear();
				if (cb)
					inputCallbacks.push_back(cb);
			}
			void addInputCallback(CollatingBamDecoderAlignmentInputCallback * cb);
			// this collation is a shard of one sized by hashbits: records that fit that hash but
			// not this shard's ring go straight to the overflow list instead of being refused
			void setRecordHashBits(uint32_t const hashbits);

			// stops a background reader (any thread): reading more then throws; nothing else
			void stopInput()
			{
				if (background)
					background->stop();
			}

			BamHeader const & getHeader() const { return wrapped.getHeader(); }
			uint64_t getRank() const { return wrapped.getRank(); }
			// number of sorted runs the merge read (known once the merge has started)
			uint64_t getNumRuns() const { return numRuns; }

			private:
			bool isPair(std::pair<uint64_t, uint64_t> const & entry, BamAlignment const & A) const;
			void readStep();
			void mergeStep();
			static void copyBytes(BamAlignment & A, uint8_t const * D, uint64_t const n);
		};
	}
}
#endif
