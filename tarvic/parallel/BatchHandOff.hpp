/*
 * BatchHandOff: a fixed set of reusable batches passed from producer threads to consumer
 * threads, in order, with the producers' end or failure handed over after their batches.
 *
 * A producer takes a free batch (takeFree: nullptr once stop() was called), fills it and hands
 * it over (putFull); finish(error) ends its production (error may be null). A consumer takes
 * full batches in the order they were handed over (takeFull: nullptr after the last one when
 * production ended without error; the exception is thrown instead when a producer failed) and
 * gives each back (putFree); hasFull(consumer) tells whether takeFull would return at once. stop() makes every waiting and later takeFree return nullptr, so
 * that a producer blocked for want of free batches ends, and every waiting and later takeFull
 * of an empty queue end as if production had ended.
 *
 * Several producers (producers > 1): their batches form one queue in the order they were handed
 * over; production has ended when every producer called finish(), or as soon as one called it
 * with an error (the first error is the one thrown), so that a consumer never waits for
 * producers that might depend on the failed one.
 *
 * Several consumers (consumers > 1): every consumer sees every full batch (takeFull(consumer)
 * for consumer 0 to consumers - 1, each in the order of the queue); a batch is free again once
 * all consumers gave it back.
 *
 * The hand-off owns its batches: BatchHandOff(owner, perBatch, numBatches) makes numBatches of
 * batch_type(perBatch); fewer than 2 batches, a batch size of 0, or no producer or consumer
 * throw a TarvicException that names the owner.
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
#include <unordered_map>
#include <vector>

namespace tarvic
{
	namespace parallel
	{
		template<typename batch_type>
		struct BatchHandOff
		{
			BatchHandOff(char const * owner, uint64_t const perBatch, uint64_t const numBatches,
				unsigned int const rproducers = 1, unsigned int const rconsumers = 1)
			: batches(), freeBatches(), fullBatches(rconsumers ? rconsumers : 1), refs(), lock(), changed(),
			  producers(rproducers), consumers(rconsumers), finished(0), done(false), stopping(false), error()
			{
				if (!perBatch || numBatches < 2 || !producers || !consumers)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << owner << ": batch size " << perBatch << " must be at least 1, the number of batches " << numBatches
						<< " at least 2 and there must be producers (" << producers << ") and consumers (" << consumers << ")" << std::endl;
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
					for (auto & Q : fullBatches)
						Q.push_back(B);
					if (consumers > 1)
						refs[B] = consumers;
				}
				changed.notify_all();
			}

			void putFree(batch_type * const B)
			{
				{
					std::lock_guard<std::mutex> G(lock);
					if (consumers > 1)
					{
						auto const it = refs.find(B);
						// a batch taken with takeFree and given back unused has no count
						if (it != refs.end() && --(it->second))
							return;
						if (it != refs.end())
							refs.erase(it);
					}
					freeBatches.push_back(B);
				}
				changed.notify_all();
			}

			void finish(std::exception_ptr const & rerror)
			{
				{
					std::lock_guard<std::mutex> G(lock);
					if (rerror && !error)
						error = rerror;
					finished += 1;
					if (error || finished >= producers)
						done = true;
				}
				changed.notify_all();
			}

			batch_type * takeFull(unsigned int const consumer = 0)
			{
				std::deque<batch_type *> & Q = fullBatches[consumer];
				std::unique_lock<std::mutex> G(lock);
				changed.wait(G, [this, &Q] { return done || stopping || !Q.empty(); });
				if (!Q.empty())
				{
					batch_type * const B = Q.front();
					Q.pop_front();
					return B;
				}
				if (error)
					std::rethrow_exception(error);
				return nullptr;
			}

			// true when takeFull(consumer) would not wait
			bool hasFull(unsigned int const consumer = 0)
			{
				std::lock_guard<std::mutex> G(lock);
				return done || stopping || !fullBatches[consumer].empty();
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
			// one queue per consumer
			std::vector<std::deque<batch_type *> > fullBatches;
			// consumers yet to give back a full batch (several consumers only)
			std::unordered_map<batch_type *, unsigned int> refs;
			std::mutex lock;
			std::condition_variable changed;
			unsigned int const producers;
			unsigned int const consumers;
			unsigned int finished;
			bool done;
			bool stopping;
			std::exception_ptr error;
		};
	}
}
#endif
