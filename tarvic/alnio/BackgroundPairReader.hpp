/*
 * BackgroundPairReader: runs a collating decoder on a thread of its own and hands its pairs to
 * the caller in batches, so that reading, checking and collating the input overlap with what
 * the caller does with the pairs.
 *
 * The reader thread takes the decoder's output entries (process()) until the decoder is
 * exhausted and copies every pair (one or two alignments, placed as tryPair() would hand them
 * out) straight into a batch of up to `batchPairs` pairs; at most `numBatches` batches
 * exist, so memory is bounded. The decoder's input callbacks therefore run on the reader
 * thread; the decoder must not be touched by anybody else until finish() has returned.
 *
 * next() returns the next full batch (in decoder order) or nullptr at the end; hand every
 * batch back with release() before asking for more than numBatches - 1 further batches. An
 * exception thrown on the reader thread (a damaged input, a failed temporary file) is thrown
 * again by next() once the batches before it are consumed. finish(), called once next() has
 * returned nullptr, waits for the thread; from then on the decoder belongs to the caller again.
 * The destructor stops the thread (after its current pair, and stopping the decoder's input, see
 * CircularHashCollatingBamDecoder::stopInput) and waits for it; it never throws.
 *
 * Several decoders (the second constructor; the shards of one input, say): each runs on a thread
 * of its own and all fill batches of the same queue, so next() returns the batches of all of
 * them, each decoder's in its order, interleaved as they fill; a batch holds the pairs of one
 * decoder. The end comes when every decoder is exhausted; the first exception of any of them is
 * thrown by next() once the batches handed over before it are consumed, without waiting for the
 * others. numBatches must then be more than the number of decoders.
 *
 * Without threads (onThreads false, for a caller whose thread budget has no room for them)
 * next() fills each batch on the caller's thread, the decoders one after the other; the order,
 * the errors and release() are as above.
 */
#ifndef TARVIC_ALNIO_BACKGROUNDPAIRREADER_HPP
#define TARVIC_ALNIO_BACKGROUNDPAIRREADER_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/parallel/BatchHandOff.hpp>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		// a batch of pairs; a cache line of its own: the reader thread fills one batch while the
		// caller reads another
		struct alignas(64) PairBatch
		{
			std::vector<BamAlignment> first;
			std::vector<BamAlignment> second;
			// bit 0: first present, bit 1: second present
			std::vector<uint8_t> present;
			uint64_t size;

			explicit PairBatch(uint64_t const capacity) : first(capacity), second(capacity), present(capacity, 0), size(0) {}

			uint64_t capacity() const { return present.size(); }
			BamAlignment const * getFirst(uint64_t const i) const { return (present[i] & 1) ? &first[i] : nullptr; }
			BamAlignment const * getSecond(uint64_t const i) const { return (present[i] & 2) ? &second[i] : nullptr; }
		};

		// where batches of pairs come from: next() (nullptr at the end, errors thrown after the
		// batches before them), ready() (next() would not wait), release() (a batch handed back)
		struct PairBatchSource
		{
			virtual ~PairBatchSource() {}
			virtual PairBatch * next() = 0;
			virtual bool ready() = 0;
			virtual void release(PairBatch * batch) = 0;
		};

		// on cache lines of its own (its thread reads it for every pair), so that no
		// neighbour on the stack or heap that another thread changes shares them
		struct alignas(64) BackgroundPairReader : public PairBatchSource
		{
			typedef PairBatch Batch;

			BackgroundPairReader(CircularHashCollatingBamDecoder & decoder, uint64_t const batchPairs = 1024, uint64_t const numBatches = 8);
			BackgroundPairReader(std::vector<CircularHashCollatingBamDecoder *> const & decoders, uint64_t const batchPairs, uint64_t const numBatches,
				bool const onThreads = true);
			~BackgroundPairReader() override;
			BackgroundPairReader(BackgroundPairReader const &) = delete;
			BackgroundPairReader & operator=(BackgroundPairReader const &) = delete;

			Batch * next() override;
			// true when next() would not wait
			bool ready() override { return !onThreads || handoff->hasFull(); }
			void release(Batch * batch) override;
			void finish();

			private:
			std::vector<CircularHashCollatingBamDecoder *> const decoders;
			std::unique_ptr<tarvic::parallel::BatchHandOff<Batch> > handoff;
			std::vector<std::thread> threads;
			bool const onThreads;
			// without threads: the decoder being read, and an error kept for the next call
			uint64_t inlineDecoder;
			std::exception_ptr inlineError;

			void start();
			void run(CircularHashCollatingBamDecoder & decoder);
			// fills B from decoder until B is full (true) or the decoder is exhausted (false)
			static bool fill(CircularHashCollatingBamDecoder & decoder, Batch & B);
			Batch * nextInline();
		};
	}
}
#endif
