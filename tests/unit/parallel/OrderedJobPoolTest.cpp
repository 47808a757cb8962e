/*
 * Checks that jobs run on several workers come back from next() in submission order, that an
 * exception takes the place of its job, and that a pool may be destroyed with work outstanding.
 * Jobs are submitted by pointer, so they live in vectors that are sized beforehand and not resized
 * while the pool uses them.
 */
#include <tarvic/parallel/OrderedJobPool.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using tarvic::parallel::OrderedJobPool;

namespace
{
	struct Job
	{
		uint64_t id = 0;
		// work of varying length, so that jobs finish out of order
		uint64_t rounds = 0;
		uint64_t result = 0;
		unsigned int worker = ~0u;
		bool fail = false;
	};

	void work(Job & J, unsigned int const w)
	{
		if (J.fail)
			throw std::runtime_error("job " + std::to_string(J.id) + " failed");
		uint64_t v = J.id;
		// Each round needs the previous value, so the result depends on id and round count.
		// Unsigned overflow simply wraps.
		for (uint64_t i = 0; i < J.rounds; ++i)
			v = v * 6364136223846793005ull + 1442695040888963407ull;
		J.result = v;
		J.worker = w;
	}

	// Runs the same function on the calling thread to get the reference value.
	uint64_t expected(uint64_t const id, uint64_t const rounds)
	{
		Job J;
		J.id = id;
		J.rounds = rounds;
		work(J, 0);
		return J.result;
	}
}

TEST(OrderedJobPool, ReturnsJobsInSubmissionOrder)
{
	// With 0 threads the jobs must still run, and they report worker index 0.
	for (unsigned int const threads : { 0u, 1u, 3u, 8u })
	{
		OrderedJobPool<Job> pool(threads, work);
		EXPECT_EQ(pool.next(), nullptr);
		std::mt19937 rng(threads);
		std::vector<Job> jobs(500);
		uint64_t submitted = 0, returned = 0;
		std::set<unsigned int> workers;
		// keep a window of jobs in flight, as a pipeline does
		while (returned < jobs.size())
		{
			while (submitted < jobs.size() && submitted - returned < 6)
			{
				Job & J = jobs[submitted];
				J.id = submitted++;
				// About a quarter of the jobs are far longer than the rest, so later ones overtake
				// them. Seeding with the thread count makes each run repeatable.
				J.rounds = (rng() % 4 == 0) ? 200000 : rng() % 100;
				pool.submit(&J);
			}
			EXPECT_EQ(pool.getOutstanding(), submitted - returned);
			Job * const J = pool.next();
			ASSERT_EQ(J, &jobs[returned]) << threads;
			EXPECT_EQ(J->result, expected(J->id, J->rounds));
			workers.insert(J->worker);
			++returned;
		}
		EXPECT_EQ(pool.next(), nullptr);
		EXPECT_EQ(pool.getOutstanding(), 0u);
		for (unsigned int w : workers)
			EXPECT_LT(w, threads ? threads : 1u);
	}
}

TEST(OrderedJobPool, ErrorsComeBackWithTheirJobInOrder)
{
	OrderedJobPool<Job> pool(4, work);
	std::vector<Job> jobs(10);
	for (uint64_t i = 0; i < jobs.size(); ++i)
	{
		jobs[i].id = i;
		// Job 2 is slow, so the error of job 3 is likely to be ready first; it still has to wait
		// its turn.
		jobs[i].rounds = (i == 2) ? 300000 : 10;
		jobs[i].fail = (i == 3 || i == 7);
		pool.submit(&jobs[i]);
	}
	for (uint64_t i = 0; i < jobs.size(); ++i)
	{
		if (jobs[i].fail)
		{
			try
			{
				// The error uses up the slot of its job: the next call goes on with job i + 1.
				pool.next();
				ADD_FAILURE() << "no error for job " << i;
			}
			catch (std::runtime_error const & e)
			{
				EXPECT_EQ(std::string(e.what()), "job " + std::to_string(i) + " failed");
			}
		}
		else
			EXPECT_EQ(pool.next(), &jobs[i]);
	}
	EXPECT_EQ(pool.next(), nullptr);
}

TEST(OrderedJobPool, AbandonedWithJobsOutstanding)
{
	// destroyed with jobs queued and running: returns without running the queued ones to the
	// end, and no job runs after the destructor
	std::atomic<uint64_t> ran(0);
	std::vector<Job> jobs(200);
	{
		// Counts only jobs that ran to the end. The counter is declared outside the block, so it
		// outlives the workers that refer to it.
		OrderedJobPool<Job> pool(2, [&ran](Job & J, unsigned int const w) { work(J, w); ran.fetch_add(1); });
		for (uint64_t i = 0; i < jobs.size(); ++i)
		{
			jobs[i].id = i;
			jobs[i].rounds = 100000;
			pool.submit(&jobs[i]);
		}
		EXPECT_EQ(pool.next(), &jobs[0]);
	}
	uint64_t const after = ran.load();
	// Job 0 was returned, so at least one job has been counted.
	EXPECT_GE(after, 1u);
	EXPECT_LE(after, jobs.size());
	std::this_thread::yield();
	EXPECT_EQ(ran.load(), after);
}
