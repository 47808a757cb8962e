/*
 * OrderedJobPool: runs one function on submitted jobs on a fixed set of worker threads and
 * hands the jobs back in the order they were submitted, so that a caller can spread the work
 * on a stream of batches over threads and still consume the results in stream order.
 *
 * OrderedJobPool(threads, fn) starts max(threads, 1) workers; fn(job, workerIndex) runs on
 * worker workerIndex (0 to threads - 1), one job at a time per worker, so state indexed by
 * workerIndex needs no lock. A thread that cannot be started throws (std::system_error) after
 * the workers started before are stopped.
 *
 * submit(job) queues a job; the pool does not own it: it must stay alive and untouched by the
 * caller until next() returned it or the pool is destroyed. next() waits for the oldest job
 * submitted and not yet returned and returns it, or returns nullptr when none is outstanding;
 * when fn threw for that job, next() throws that exception instead (the job counts as
 * returned). Submission and a job's completion by a worker happen before next() returns it.
 * getOutstanding() is the number of jobs submitted and not yet returned. The caller's calls
 * (submit, next, getOutstanding) must come from one thread.
 *
 * The destructor drops the jobs not yet started, waits for those running and joins the
 * workers; it never throws.
 */
#ifndef TARVIC_PARALLEL_ORDEREDJOBPOOL_HPP
#define TARVIC_PARALLEL_ORDEREDJOBPOOL_HPP

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvic
{
	namespace parallel
	{
		template<typename job_type>
		struct OrderedJobPool
		{
			typedef std::function<void(job_type &, unsigned int)> function_type;

			OrderedJobPool(unsigned int const numThreads, function_type const & rfn)
			: fn(rfn), lock(), workAvailable(), jobDone(), order(), queue(), stopping(false), threads()
			{
				unsigned int const n = numThreads ? numThreads : 1;
				try
				{
					for (unsigned int i = 0; i < n; ++i)
						threads.emplace_back([this, i] { run(i); });
				}
				catch (...)
				{
					stop();
					throw;
				}
			}

			~OrderedJobPool()
			{
				stop();
			}

			OrderedJobPool(OrderedJobPool const &) = delete;
			OrderedJobPool & operator=(OrderedJobPool const &) = delete;

			void submit(job_type * const job)
			{
				std::unique_ptr<Slot> S(new Slot(job));
				{
					std::lock_guard<std::mutex> G(lock);
					queue.push_back(S.get());
					order.push_back(std::move(S));
				}
				workAvailable.notify_one();
			}

			job_type * next()
			{
				std::unique_lock<std::mutex> G(lock);
				if (order.empty())
					return nullptr;
				Slot * const S = order.front().get();
				jobDone.wait(G, [S] { return S->done; });
				job_type * const job = S->job;
				std::exception_ptr const error = S->error;
				order.pop_front();
				if (error)
					std::rethrow_exception(error);
				return job;
			}

			uint64_t getOutstanding()
			{
				std::lock_guard<std::mutex> G(lock);
				return order.size();
			}

			private:
			struct Slot
			{
				job_type * job;
				bool done;
				std::exception_ptr error;

				explicit Slot(job_type * const rjob) : job(rjob), done(false), error() {}
			};

			function_type const fn;
			std::mutex lock;
			std::condition_variable workAvailable;
			std::condition_variable jobDone;
			// submitted and not yet returned, oldest first
			std::deque<std::unique_ptr<Slot> > order;
			// submitted and not yet started
			std::deque<Slot *> queue;
			bool stopping;
			std::vector<std::thread> threads;

			void run(unsigned int const workerIndex)
			{
				std::unique_lock<std::mutex> G(lock);
				for (;;)
				{
					workAvailable.wait(G, [this] { return stopping || !queue.empty(); });
					if (stopping)
						return;
					Slot * const S = queue.front();
					queue.pop_front();
					G.unlock();
					std::exception_ptr error;
					try
					{
						fn(*S->job, workerIndex);
					}
					catch (...)
					{
						error = std::current_exception();
					}
					G.lock();
					S->error = error;
					S->done = true;
					jobDone.notify_all();
				}
			}

			void stop()
			{
				{
					std::lock_guard<std::mutex> G(lock);
					stopping = true;
					queue.clear();
				}
				workAvailable.notify_all();
				for (auto & T : threads)
					if (T.joinable())
						T.join();
			}
		};
	}
}
#endif
