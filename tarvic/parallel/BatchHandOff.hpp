/*
 * BatchHandOff: a fixed set of reusable batches passed between one producer thread and one
 * consumer thread, in order, with the producer's end or failure handed over after its batches.
 *
 * The producer takes a free batch (takeFree: nullptr once stop() was called), fills it and
 * hands it over (putFull); finish(error) ends production (error may be null). The consumer
 * takes full batches in the order they were handed over (takeFull: nullptr after the last one
 * when production ended without error; the producer's exception is thrown instead when it
 * failed) and gives each back (putFree). stop() makes every waiting and later takeFree return
 * nullptr, so that a producer blocked for want of free batches ends.
 *
 * The hand-off owns its batches: BatchHandOff(owner, perBatch, numBatches) makes numBatches of
 * batch_type(perBatch); fewer than 2 batches or a batch size of 0 throw a TarvicException that
 * names the owner.
 */
#ifndef TARVIC_PARALLEL_BATCHHANDOFF_HPP
#define TARVIC_PARALLEL_BATCHHANDOFF_HPP

#include <tarvic/exception/TarvicException.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvic
{
	namespace parallel
	{
		template<typename batch_type>
		struct BatchHandOff
		{
			BatchHandOff(char const * owner, uint64_t const perBatch, uint64_t const numBatches)
			: batches(), freeBatches(), fullBatches(), lock(), changed(), done(false), stopping(false), error()
			{
				if (!perBatch || numBatches < 2)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << owner << ": batch size " << perBatch << " must be at least 1 and the number of batches " << numBatches << " at least 2" << std::endl;
					se.finish();
					throw se;
				}
				for (uint64_t i = 0; i < numBatches; ++i)
				{
					batches.emplace_back(new batch_type(perBatch));
					freeBatches.push_back(batches.back().get());
				}
			}

			batch_type * takeFree()
			{
				std::unique_lock<std::mutex> G(lock);
				changed.wait(G, [this] { return stopping || !freeBatches.empty(); });
				if (stopping)
					return nullptr;
				batch_type * const B = freeBatches.front();
				freeBatches.pop_front();
				return B;
			}

			void putFull(batch_type * const B)
			{
				{
					std::lock_guard<std::mutex> G(lock);
					fullBatches.push_back(B);
				}
				changed.notify_all();
			}

			void putFree(batch_type * const B)
			{
				{
					std::lock_guard<std::mutex> G(lock);
					freeBatches.push_back(B);
				}
				changed.notify_all();
			}

			void finish(std::exception_ptr const & rerror)
			{
				{
					std::lock_guard<std::mutex> G(lock);
					error = rerror;
					done = true;
				}
				changed.notify_all();
			}

			batch_type * takeFull()
			{
				std::unique_lock<std::mutex> G(lock);
				changed.wait(G, [this] { return done || !fullBatches.empty(); });
				if (!fullBatches.empty())
				{
					batch_type * const B = fullBatches.front();
					fullBatches.pop_front();
					return B;
				}
				if (error)
					std::rethrow_exception(error);
				return nullptr;
			}

			void stop()
			{
				{
					std::lock_guard<std::mutex> G(lock);
					stopping = true;
				}
				changed.notify_all();
			}

			private:
			std::vector<std::unique_ptr<batch_type> > batches;
			std::deque<batch_type *> freeBatches;
			std::deque<batch_type *> fullBatches;
			std::mutex lock;
			std::condition_variable changed;
			bool done;
			bool stopping;
			std::exception_ptr error;
		};
	}
}
#endif
