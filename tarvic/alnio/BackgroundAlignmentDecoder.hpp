/*
 * BackgroundAlignmentDecoder: reads the records of another decoder on a thread of its own, in
 * batches, and delivers them as a decoder itself, so that framing and checking records overlaps
 * with whatever consumes them (collation, for instance).
 *
 * The inner decoder is only read with delayPutRank, so it neither counts nor tags records;
 * this decoder does both itself (putrank as given), exactly as the inner one would have: the
 * n-th record delivered gets rank n. Records move between the threads by swapping buffers, so
 * nothing is copied. The inner decoder belongs to the reader thread from construction until
 * the end of the input has been delivered (or this object is destroyed); getHeader() is the
 * inner decoder's header, read before the thread starts.
 *
 * The second constructor also moves per-record work off the consumer: on the reader thread
 * every record is first shown to the input callbacks (each record once, in input order, as the
 * inner decoder produced it, so with any rank tag it already had), then, with rankOnThread, it
 * gets the rank tag "ZR" of its number in the input (an existing ZR field is replaced). The
 * consumer's putRank() (or readAlignment() without delayPutRank) then only counts, so
 * getRank() is the same as with the first constructor (a put-back record is counted once, as
 * with putrank off: putback() does not step the count back). The callbacks are not owned; they are
 * called on the reader thread only, must outlive this object (declare them before it) and may
 * be finished by the consumer once readAlignment() has returned false. The reader thread also
 * computes the name hash of every record (BamAlignment::hash32) for a collating consumer:
 * getHash() is that of the record delivered last; peek(k, h) gives the record k places after
 * it, with its hash, when it is already at hand (in the batch being delivered), else nullptr,
 * so that the consumer can prefetch what that record will need. Both belong to the consumer
 * thread; with the first constructor getHash() computes the hash and peek() gives nullptr.
 *
 * An exception of the inner decoder (a damaged record, a cut file) or of a callback is thrown
 * by the readAlignment() that would have delivered the record it failed on, after all records
 * before it. The destructor stops the thread and waits for it; it never throws.
 */
#ifndef TARVIC_ALNIO_BACKGROUNDALIGNMENTDECODER_HPP
#define TARVIC_ALNIO_BACKGROUNDALIGNMENTDECODER_HPP

#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/CollatingBamDecoderAlignmentInputCallback.hpp>
#include <tarvic/parallel/BatchHandOff.hpp>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		// on cache lines of its own (the consumer changes it for every record), so that no
		// neighbour on the stack or heap that another thread changes shares them
		struct alignas(64) BackgroundAlignmentDecoder : public BamAlignmentDecoder
		{
			BackgroundAlignmentDecoder(BamAlignmentDecoder & inner, bool const putrank, uint64_t const batchRecords = 2048, uint64_t const numBatches = 4);
			BackgroundAlignmentDecoder(BamAlignmentDecoder & inner, std::vector<CollatingBamDecoderAlignmentInputCallback *> const & callbacks,
				bool const rankOnThread, uint64_t const batchRecords = 2048, uint64_t const numBatches = 4);
			~BackgroundAlignmentDecoder() override;
			BackgroundAlignmentDecoder(BackgroundAlignmentDecoder const &) = delete;
			BackgroundAlignmentDecoder & operator=(BackgroundAlignmentDecoder const &) = delete;

			bool readAlignmentInternal(bool const delayPutRank = false) override;
			BamHeader const & getHeader() const override { return inner.getHeader(); }

			uint32_t getHash() const
			{
				return hashesOnThread ? current->hashes[next - 1] : BamAlignment::hash32(alignment.D());
			}

			BamAlignment const * peek(uint64_t const k, uint32_t & h) const
			{
				if (!hashesOnThread || !current || next + k > current->size)
					return nullptr;
				h = current->hashes[next + k - 1];
				return &current->records[next + k - 1];
			}

			private:
			// a cache line of its own: the reader thread fills one batch while the consumer reads
			// another
			struct alignas(64) Batch
			{
				std::vector<BamAlignment> records;
				std::vector<uint32_t> hashes;
				uint64_t size;
				explicit Batch(uint64_t const n) : records(n), hashes(n), size(0) {}
			};

			BamAlignmentDecoder & inner;
			// used by the reader thread only
			std::vector<CollatingBamDecoderAlignmentInputCallback *> const callbacks;
			bool const rankOnThread;
			bool const hashesOnThread;
			std::unique_ptr<tarvic::parallel::BatchHandOff<Batch> > handoff;
			// the batch being delivered and the position in it
			Batch * current;
			uint64_t next;
			bool ended;
			std::thread thread;

			void run();
		};
	}
}
#endif
