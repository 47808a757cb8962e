/*
 * Moves batches of records round a cycle: free batches are framed from the inner decoder, prepared
 * (check, tags, hashes, shard lists), delivered through the callbacks into the hand-off, and
 * emptied by readInto(), which gives them back as free. run() does all the producing steps on one
 * thread, or, with checkers, only frames while runChecker() prepares and runDelivery() delivers.
 * These stages share toCheck, toDeliver, stageStopping and each batch's checked flag under
 * stageLock. A batch carries its own error, and deliver() throws it only after handing over the
 * records before it, so consumers meet errors in input order.
 */
#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <exception>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			unsigned int checkedShards(unsigned int const shards)
			{
				// v & (v - 1) clears the lowest set bit, so it is zero just for powers of two: 8 &
				// 7 = 0 passes, 12 & 11 = 8 is refused. Zero would pass that test and is refused
				// on its own.
				if (!shards || (shards & (shards - 1)) || shards > BackgroundAlignmentDecoder::getMaxShards())
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BackgroundAlignmentDecoder: number of shards " << shards << " must be a power of two between 1 and "
						<< BackgroundAlignmentDecoder::getMaxShards() << std::endl;
					se.finish();
					throw se;
				}
				return shards;
			}

			// Rounds down and gives 0 for both 0 and 1. For 8 shards it gives 3, so shardShift is
			// 29 and the top three hash bits select the shard.
			unsigned int log2(unsigned int v)
			{
				unsigned int s = 0;
				while (v > 1)
				{
					v >>= 1;
					s += 1;
				}
				return s;
			}

			[[noreturn]] void throwStopped()
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BackgroundAlignmentDecoder: stopped" << std::endl;
				se.finish();
				throw se;
			}
		}

		BackgroundAlignmentDecoder::BackgroundAlignmentDecoder(BamAlignmentDecoder & rinner, bool const rputrank, uint64_t const batchRecords, uint64_t const numBatches)
		: BamAlignmentDecoder(rputrank), inner(rinner), callbacks(), recordCallbacks(), batchCallbacks(), rankOnThread(false), ranksOnCheckers(false), hashesOnThread(false),
		  numShards(1), shardShift(32), numCheckers(0),
		  handoff(new tarvic::parallel::BatchHandOff<Batch>("BackgroundAlignmentDecoder", batchRecords, numBatches)),
		  cursors(1), shards(), stopped(false), stageLock(), stageChanged(), toCheck(), toDeliver(), stageStopping(false), thread()
		{
			// Started in the body, not in the initialiser list, because run() uses checkerThreads
			// and deliveryThread, which are declared after thread and so are constructed later.
			thread = std::thread([this] { run(); });
		}

		// with the tags put on the reader thread, the consumer side only counts
		BackgroundAlignmentDecoder::BackgroundAlignmentDecoder(BamAlignmentDecoder & rinner,
			std::vector<CollatingBamDecoderAlignmentInputCallback *> const & rcallbacks, bool const rrankOnThread,
			uint64_t const batchRecords, uint64_t const numBatches, unsigned int const rshards, unsigned int const rcheckers)
		: BamAlignmentDecoder(false), inner(rinner), callbacks(rcallbacks), recordCallbacks(), batchCallbacks(), rankOnThread(rrankOnThread), ranksOnCheckers(false), hashesOnThread(true),
		  numShards(checkedShards(rshards)), shardShift(32 - log2(rshards)), numCheckers(rcheckers),
		  // the batches being checked come on top of those the consumers wait for
		  handoff(new tarvic::parallel::BatchHandOff<Batch>("BackgroundAlignmentDecoder", batchRecords, numBatches + (rcheckers ? 2 * rcheckers + 2 : 0), 1, numShards)),
		  cursors(numShards), shards(), stopped(false), stageLock(), stageChanged(), toCheck(), toDeliver(), stageStopping(false), thread()
		{
			for (unsigned int k = 0; k < callbacks.size(); ++k)
				if (callbacks[k]->hasBatchForm())
					batchCallbacks.push_back(k);
				else
					recordCallbacks.push_back(callbacks[k]);
			if (numShards > 1)
				for (unsigned int k = 0; k < numShards; ++k)
					shards.emplace_back(new Shard(*this, k));
			// Last step, as the new thread reads the callback lists filled above without a lock.
			thread = std::thread([this] { run(); });
		}

		BackgroundAlignmentDecoder::~BackgroundAlignmentDecoder()
		{
			// Joining this one thread is enough: run() joins the checkers and the delivery thread
			// before it returns.
			stop();
			if (thread.joinable())
				thread.join();
		}

		void BackgroundAlignmentDecoder::stop()
		{
			// Set before the hand-off is stopped, so that a consumer that gets no batch because of
			// the stop finds the flag and throws instead of reporting a normal end of input.
			stopped.store(true, std::memory_order_release);
			handoff->stop();
			stopStage();
		}

		void BackgroundAlignmentDecoder::buildShards(Batch & B) const
		{
			// With a single shard the shift would be 32, which is undefined for a 32-bit hash;
			// readInto() then walks the records directly and needs no index list.
			if (numShards == 1)
				return;
			uint64_t const n = B.size;
			// A counting sort: counts go one place up, so the running sum turns them into start
			// positions. Shard counts 2, 0, 1, 3 give shardStart 0, 2, 2, 3, 6, and shard 1 is
			// empty because its start equals its end.
			B.shardStart.assign(numShards + 1, 0);
			// The list only grows, so after a larger batch it holds stale entries beyond n;
			// shardStart never points at them.
			if (B.order.size() < n)
				B.order.resize(n);
			uint32_t const * const H = B.hashes.data();
			for (uint64_t i = 0; i < n; ++i)
				B.shardStart[(H[i] >> shardShift) + 1] += 1;
			for (unsigned int k = 0; k < numShards; ++k)
				B.shardStart[k + 1] += B.shardStart[k];
			// A copy of the starts serves as write positions, leaving shardStart intact. Going
			// through i in ascending order keeps each shard's records in input order.
			std::vector<uint32_t> fill(B.shardStart.begin(), B.shardStart.end() - 1);
			for (uint64_t i = 0; i < n; ++i)
				B.order[fill[H[i] >> shardShift]++] = static_cast<uint32_t>(i);
		}

		void BackgroundAlignmentDecoder::prepare(Batch & B, BamHeader const * header, bool const check, bool const validate) const
		{
			BamAlignment * const R = B.records.data();
			uint32_t * const HV = B.hashes.data();
			uint64_t const n = B.framed;
			// read once: this object shares cache lines with what the consumer changes
			bool const hashes = hashesOnThread;
			bool const tag = ranksOnCheckers;
			uint64_t const first = B.firstNumber;
			// Declared outside the try block because its value after an exception is the number of
			// records that passed.
			uint64_t i = 0;
			try
			{
				for (; i < n; ++i)
				{
					if (check)
						BamAlignmentDecoder::finishRecord(R[i], header, validate);
					if (tag)
						R[i].putRank("ZR", first + i);
					if (hashes)
						HV[i] = BamAlignment::hash32(R[i].D());
				}
			}
			catch (...)
			{
				// before the framing error (if any), which came later
				B.error = std::current_exception();
			}
			// If record 3 of 5 framed records fails, i is 3: records 0 to 2 stay deliverable and
			// the error follows them.
			B.size = i;
			if (B.callbackBytes.size() < callbacks.size())
				B.callbackBytes.resize(callbacks.size());
			try
			{
				for (unsigned int const k : batchCallbacks)
					callbacks[k]->prepareBatch(R, B.size, B.callbackBytes[k]);
			}
			catch (...)
			{
				// it concerns the whole batch: none of it is delivered
				B.error = std::current_exception();
				B.size = 0;
			}
			buildShards(B);
		}

		void BackgroundAlignmentDecoder::stopStage()
		{
			{
				// Changing the flag under the lock keeps a waiting thread from testing its
				// condition just before the change and then sleeping through the notification.
				std::lock_guard<std::mutex> G(stageLock);
				stageStopping = true;
			}
			stageChanged.notify_all();
		}

		void BackgroundAlignmentDecoder::deliver(Batch * const B, uint64_t & number)
		{
			BamAlignment * const R = B->records.data();
			uint64_t const n = B->size;
			// Copied out now, because once the batch is handed over below it can be recycled and
			// its error overwritten.
			std::exception_ptr error = B->error;
			std::vector<CollatingBamDecoderAlignmentInputCallback *> const & cbs = recordCallbacks;
			bool const tag = rankOnThread && !ranksOnCheckers;
			uint64_t i = 0;
			try
			{
				// a batch whose batch form fails is not delivered
				for (unsigned int const k : batchCallbacks)
					callbacks[k]->putBatch(B->callbackBytes[k].data(), B->callbackBytes[k].size());
				for (; i < n; ++i)
				{
					BamAlignment & A = R[i];
					// a record whose callback or tag fails is not delivered
					for (auto * cb : cbs)
						(*cb)(A);
					if (tag)
						A.putRank("ZR", number);
					number += 1;
				}
			}
			catch (...)
			{
				// Replaces an error kept from prepare(), since that one belongs after all n
				// records and this one came earlier.
				error = std::current_exception();
				// The index lists were built for all n records, so they are rebuilt for the first
				// i; otherwise shards would still deliver the failed record and those behind it.
				B->size = i;
				buildShards(*B);
			}
			// An empty batch skips the consumers and is reused at once, for example when the first
			// record framed into it is damaged.
			if (B->size)
				handoff->putFull(B);
			else
				handoff->putFree(B);
			if (error)
				std::rethrow_exception(error);
		}

		// frames a batch of records into B; a framing error ends the input (kept in B)
		namespace
		{
			template<typename batch_type>
			bool frame(BamAlignmentDecoder & in, batch_type & B)
			{
				uint64_t const capacity = B.records.size();
				BamAlignment * const R = B.records.data();
				uint64_t n = 0;
				bool more = true;
				B.size = 0;
				B.error = nullptr;
				try
				{
					while (n < capacity)
					{
						// each read's buffer is swapped with the slot it fills, so the record two
						// reads from now goes into the buffer now in R[n + 1]; it was last written
						// on a consumer's core, so its first lines are fetched for writing ahead
						if (n + 1 < capacity)
							R[n + 1].prefetchForWrite();
						// A full batch leaves the loop with more still true, even if the input
						// ends there. With a capacity of 2048 and 2048 records, the next call
						// frames nothing and returns false.
						if (!(more = in.readAlignment(true)))
							break;
						R[n].swap(in.getAlignment());
						n += 1;
					}
				}
				catch (...)
				{
					B.error = std::current_exception();
					more = false;
				}
				B.framed = n;
				return more;
			}
		}

		void BackgroundAlignmentDecoder::run()
		{
			// the check moves to the workers only when the inner decoder can leave it out
			bool const check = numCheckers && inner.setFrameOnly();
			BamHeader const * const header = &inner.getHeader();
			bool const validate = inner.isValidating();
			// Written before any worker is started, so the workers can read it without a lock.
			ranksOnCheckers = check && rankOnThread && recordCallbacks.empty();
			if (check)
			{
				try
				{
					for (unsigned int i = 0; i < numCheckers; ++i)
						checkerThreads.emplace_back([this, header, validate] { runChecker(header, validate); });
					deliveryThread = std::thread([this] { runDelivery(); });
				}
				catch (...)
				{
					// If a thread cannot be started, those already running are ended and joined,
					// and the single-thread path below takes over. check stays true there, because
					// the inner decoder now leaves the check to prepare().
					stopStage();
					for (auto & T : checkerThreads)
						T.join();
					checkerThreads.clear();
				}
			}

			if (deliveryThread.joinable())
			{
				// framing here, checking on the workers, delivery on its own thread
				BamAlignmentDecoder & in = inner;
				tarvic::parallel::BatchHandOff<Batch> & H = *handoff;
				bool more = true;
				uint64_t framed = 0;
				while (more)
				{
					Batch * const B = H.takeFree();
					if (!B)
						break;
					B->firstNumber = framed;
					more = frame(in, *B);
					framed += B->framed;
					{
						std::lock_guard<std::mutex> G(stageLock);
						if (stageStopping)
							break;
						// Batches are reused, so the flag from the previous round must be cleared
						// before the delivery thread can see the batch in its queue.
						B->checked = false;
						toCheck.push_back(B);
						toDeliver.push_back(B);
					}
					stageChanged.notify_all();
				}
				{
					std::lock_guard<std::mutex> G(stageLock);
					// The end marker queues behind the last batch, so everything framed before it
					// is still checked and delivered.
					toDeliver.push_back(nullptr);
				}
				stageChanged.notify_all();
				// runDelivery() calls stopStage() as it ends, which is what lets the checkers
				// leave their wait and be joined.
				deliveryThread.join();
				for (auto & T : checkerThreads)
					T.join();
				return;
			}

			// everything on this thread
			std::exception_ptr kept;
			try
			{
				BamAlignmentDecoder & in = inner;
				tarvic::parallel::BatchHandOff<Batch> & H = *handoff;
				uint64_t number = 0;
				bool more = true;
				Batch * B = nullptr;
				while (more && (B = H.takeFree()))
				{
					B->firstNumber = number;
					more = frame(in, *B);
					prepare(*B, header, check, validate);
					deliver(B, number);
				}
			}
			catch (...)
			{
				kept = std::current_exception();
			}
			// Reached on a normal end, a stop and an error alike; kept is null unless deliver() or
			// another step threw.
			handoff->finish(kept);
		}

		void BackgroundAlignmentDecoder::runChecker(BamHeader const * const header, bool const validate)
		{
			for (;;)
			{
				Batch * B = nullptr;
				{
					std::unique_lock<std::mutex> G(stageLock);
					stageChanged.wait(G, [this] { return stageStopping || !toCheck.empty(); });
					// Tested before the queue, so a stop abandons batches that are still waiting
					// for their check.
					if (stageStopping)
						return;
					B = toCheck.front();
					toCheck.pop_front();
				}
				// Runs without the lock, so several workers can prepare different batches at once
				// and may finish them out of order.
				prepare(*B, header, true, validate);
				{
					std::lock_guard<std::mutex> G(stageLock);
					// Setting the flag under the lock also makes the worker's changes to the batch
					// visible to the delivery thread.
					B->checked = true;
				}
				stageChanged.notify_all();
			}
		}

		void BackgroundAlignmentDecoder::runDelivery()
		{
			std::exception_ptr kept;
			try
			{
				uint64_t number = 0;
				for (;;)
				{
					Batch * B = nullptr;
					{
						std::unique_lock<std::mutex> G(stageLock);
						// Only the oldest batch counts: if the second is checked before the first,
						// delivery keeps waiting for the first. The null end marker needs no
						// check.
						stageChanged.wait(G, [this] { return stageStopping || (!toDeliver.empty() && (!toDeliver.front() || toDeliver.front()->checked)); });
						if (stageStopping)
							break;
						B = toDeliver.front();
						toDeliver.pop_front();
					}
					if (!B)
						break;
					deliver(B, number);
				}
			}
			catch (...)
			{
				kept = std::current_exception();
			}
			// the checkers end; so does the framing, at its next batch
			stopStage();
			handoff->finish(kept);
		}

		bool BackgroundAlignmentDecoder::readInto(unsigned int const c, BamAlignment & A)
		{
			Cursor & C = cursors[c];
			// Once a cursor has ended, by end of input, error or stop, further calls return false;
			// an exception is thrown only once per consumer.
			if (C.ended)
				return false;
			// A loop, because a shard may have no records in a batch; its end is then 0 and the
			// next batch is fetched.
			while (!C.current || C.next == C.end)
			{
				if (C.current)
				{
					// The batch is given back only when the next record is asked for, since
					// getHash() and peek() read from it after its last record was delivered.
					// Clearing current keeps it from being returned twice if takeFull() throws.
					handoff->putFree(C.current);
					C.current = nullptr;
				}
				if (stopped.load(std::memory_order_acquire))
				{
					C.ended = true;
					throwStopped();
				}
				try
				{
					C.current = handoff->takeFull(c);
				}
				catch (...)
				{
					C.ended = true;
					throw;
				}
				if (!C.current)
				{
					C.ended = true;
					if (stopped.load(std::memory_order_acquire))
						throwStopped();
					return false;
				}
				C.next = 0;
				if (numShards > 1)
				{
					// With shardStart 0, 2, 2, 3, 6, shard 3 gets the index list from order + 3
					// and an end of 3.
					C.index = C.current->order.data() + C.current->shardStart[c];
					C.end = C.current->shardStart[c + 1] - C.current->shardStart[c];
				}
				else
				{
					C.index = nullptr;
					C.end = C.current->size;
				}
			}
			// The caller's previous buffer lands in the slot and is reused when the batch is
			// framed again. next then points one past the record delivered, which getHash() and
			// peek() rely on.
			A.swap(C.current->records[C.at(C.next++)]);
			return true;
		}

		bool BackgroundAlignmentDecoder::readAlignmentInternal(bool const delayPutRank)
		{
			// Uses cursor 0, which with several shards belongs to getShard(0); reading both would
			// split that shard's records between them.
			if (!readInto(0, alignment))
				return false;
			if (!delayPutRank)
				putRank();
			return true;
		}
	}
}
