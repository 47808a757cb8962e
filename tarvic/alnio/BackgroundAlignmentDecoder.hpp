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
 * Checking workers (second constructor, checkers > 0): when the inner decoder can hand out
 * records framed only (BamAlignmentDecoder::setFrameOnly), the reader thread only frames them;
 * `checkers` worker threads check and convert each batch (as the inner decoder would have) and
 * compute its hashes, and one more thread then shows the records to the callbacks, tags them and
 * hands them over, batch after batch in input order. The callbacks still see only records that
 * passed the check, each once and in input order, on that one thread. The batch form of a
 * callback (CollatingBamDecoderAlignmentInputCallback::hasBatchForm) is prepared on the workers
 * and put on that thread; when every callback has one, the workers also put the rank tags, so
 * the delivering thread touches no record.
 *
 * Shards (second constructor, shards = 2^s > 1): the records are split by the top s bits of
 * their name hash among `shards` consumers, getShard(0) to getShard(shards - 1), each a decoder
 * of its own that delivers its records in input order and has getHash() and peek() for them;
 * mates share a name, so they reach the same shard. Each shard is read by one thread; this
 * object itself is then not read. A shard's getRank() counts the records it delivered. The
 * batches are shared: a slow shard holds up the others once every batch waits for it.
 *
 * An exception of the inner decoder (a damaged record, a cut file), of the check or of a
 * callback is thrown by the readAlignment() that would have delivered the record it failed on,
 * after all records before it (with shards, by every shard once its records before it are
 * delivered). stop() (any thread) ends the reading: a consumer waiting for or asking for more
 * records gets a TarvicException ("stopped"). The destructor stops the threads and waits for
 * them; it never throws.
 */
#ifndef TARVIC_ALNIO_BACKGROUNDALIGNMENTDECODER_HPP
#define TARVIC_ALNIO_BACKGROUNDALIGNMENTDECODER_HPP

#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/CollatingBamDecoderAlignmentInputCallback.hpp>
#include <tarvic/parallel/BatchHandOff.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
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
			// the consumer of one shard
			struct alignas(64) Shard : public BamAlignmentDecoder
			{
				Shard(BackgroundAlignmentDecoder & rparent, unsigned int const rindex) : BamAlignmentDecoder(false), parent(rparent), index(rindex) {}

				bool readAlignmentInternal(bool const delayPutRank = false) override
				{
					if (!parent.readInto(index, alignment))
						return false;
					if (!delayPutRank)
						putRank();
					return true;
				}
				BamHeader const & getHeader() const override { return parent.getHeader(); }
				uint32_t getHash() const { return parent.getHash(index); }
				BamAlignment const * peek(uint64_t const k, uint32_t & h) const { return parent.peek(index, k, h); }
				BackgroundAlignmentDecoder & getParent() const { return parent; }
				unsigned int getIndex() const { return index; }

				private:
				BackgroundAlignmentDecoder & parent;
				unsigned int const index;
			};

			static unsigned int getMaxShards() { return 16; }

			BackgroundAlignmentDecoder(BamAlignmentDecoder & inner, bool const putrank, uint64_t const batchRecords = 2048, uint64_t const numBatches = 4);
			// throws a TarvicException when shards is not a power of two of at most getMaxShards()
			BackgroundAlignmentDecoder(BamAlignmentDecoder & inner, std::vector<CollatingBamDecoderAlignmentInputCallback *> const & callbacks,
				bool const rankOnThread, uint64_t const batchRecords = 2048, uint64_t const numBatches = 4,
				unsigned int const shards = 1, unsigned int const checkers = 0);
			~BackgroundAlignmentDecoder() override;
			BackgroundAlignmentDecoder(BackgroundAlignmentDecoder const &) = delete;
			BackgroundAlignmentDecoder & operator=(BackgroundAlignmentDecoder const &) = delete;

			bool readAlignmentInternal(bool const delayPutRank = false) override;
			BamHeader const & getHeader() const override { return inner.getHeader(); }

			unsigned int getNumShards() const { return numShards; }
			Shard & getShard(unsigned int const k) { return *shards[k]; }
			void stop();

			uint32_t getHash() const { return getHash(0); }
			BamAlignment const * peek(uint64_t const k, uint32_t & h) const { return peek(0, k, h); }

			// of the records of consumer c (0 without shards)
			uint32_t getHash(unsigned int const c) const
			{
				Cursor const & C = cursors[c];
				return hashesOnThread ? C.current->hashes[C.at(C.next - 1)] : BamAlignment::hash32(alignment.D());
			}

			BamAlignment const * peek(unsigned int const c, uint64_t const k, uint32_t & h) const
			{
				Cursor const & C = cursors[c];
				if (!hashesOnThread || !C.current || C.next + k > C.end)
					return nullptr;
				uint64_t const i = C.at(C.next + k - 1);
				h = C.current->hashes[i];
				return &C.current->records[i];
			}

			private:
			// a cache line of its own: the reader thread fills one batch while the consumer reads
			// another
			struct alignas(64) Batch
			{
				std::vector<BamAlignment> records;
				std::vector<uint32_t> hashes;
				// with shards: the indices of the records of shard k, in input order, are
				// order[shardStart[k]] to order[shardStart[k + 1] - 1]
				std::vector<uint32_t> order;
				std::vector<uint32_t> shardStart;
				uint64_t size;
				// records framed (the check runs on these), the error met after them
				uint64_t framed;
				std::exception_ptr error;
				// checked (under stageLock)
				bool checked;
				// the number in the input of the first record framed
				uint64_t firstNumber;
				// the bytes the callbacks with a batch form made of this batch (by callback index)
				std::vector<std::vector<char> > callbackBytes;
				explicit Batch(uint64_t const n) : records(n), hashes(n), order(), shardStart(), size(0), framed(0), error(), checked(false), firstNumber(0), callbackBytes() {}
			};

			// where one consumer is: the batch being delivered, the position among its records
			struct alignas(64) Cursor
			{
				Batch * current = nullptr;
				// index list of the consumer's records in current, nullptr for all of them
				uint32_t const * index = nullptr;
				uint64_t next = 0;
				uint64_t end = 0;
				bool ended = false;

				uint64_t at(uint64_t const j) const { return index ? index[j] : j; }
			};

			BamAlignmentDecoder & inner;
			// used by the reader thread only
			std::vector<CollatingBamDecoderAlignmentInputCallback *> const callbacks;
			// the callbacks shown one record at a time, and the indices of those with a batch form
			std::vector<CollatingBamDecoderAlignmentInputCallback *> recordCallbacks;
			std::vector<unsigned int> batchCallbacks;
			bool const rankOnThread;
			// the rank tags put by the checking workers (set before they start): when every
			// callback has a batch form, none needs to see a record before its tag
			bool ranksOnCheckers;
			bool const hashesOnThread;
			unsigned int const numShards;
			unsigned int const shardShift;
			unsigned int const numCheckers;
			std::unique_ptr<tarvic::parallel::BatchHandOff<Batch> > handoff;
			std::vector<Cursor> cursors;
			std::vector<std::unique_ptr<Shard> > shards;
			std::atomic<bool> stopped;

			// with checkers: batches framed and not yet checked (oldest first), and all batches
			// framed and not yet delivered, in input order (nullptr: the end of the framing)
			std::mutex stageLock;
			std::condition_variable stageChanged;
			std::deque<Batch *> toCheck;
			std::deque<Batch *> toDeliver;
			bool stageStopping;

			std::thread thread;
			std::vector<std::thread> checkerThreads;
			std::thread deliveryThread;

			void run();
			void runFraming(bool const check);
			void runChecker(BamHeader const * header, bool const validate);
			void runDelivery();
			void stopStage();
			// shows the records of a prepared batch to the callbacks, tags them (rank counted in
			// number) and hands the batch over; throws its error (or a callback's) after them
			void deliver(Batch * const B, uint64_t & number);
			// checks (when only framed), tags (ranksOnCheckers), hashes and splits the framed
			// records of B and runs the batch forms of the callbacks on them; stops at the first
			// record that fails, keeping its error
			void prepare(Batch & B, BamHeader const * header, bool const check, bool const validate) const;
			void buildShards(Batch & B) const;
			bool readInto(unsigned int const c, BamAlignment & A);
		};
	}
}
#endif
