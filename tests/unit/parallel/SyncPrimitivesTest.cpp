/*
 * Checks the semaphore, the two lock kinds with their scope guards and the tree of thread ids.
 * Basic behaviour is shown on one thread, where trywait reveals whether a count is left over. The
 * contention tests then rely on totals: posts against takes for the semaphore, and increments of
 * an unprotected counter for the locks. The tree is fed sorted arrays of entries and read back
 * through enumerate.
 */
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <tarvic/parallel/SimpleThreadPoolThreadIdTree.hpp>
#include <tarvic/parallel/StdSemaphore.hpp>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace tarvic::parallel;

TEST(StdSemaphore, CountsPostsAndTakes)
{
	StdSemaphore S;
	EXPECT_FALSE(S.trywait());
	// With the count at zero the timed wait gives up by itself and returns false.
	EXPECT_FALSE(S.timedWait());
	S.post();
	S.post();
	EXPECT_TRUE(S.trywait());
	EXPECT_TRUE(S.timedWait());
	EXPECT_FALSE(S.trywait());
	S.post();
	S.wait();
	EXPECT_FALSE(S.trywait());
}

TEST(StdSemaphore, WaitBlocksUntilPostedFromAnotherThread)
{
	StdSemaphore request, reply;
	std::thread T([&] { request.wait(); reply.post(); });
	request.post();
	reply.wait();
	T.join();
	EXPECT_FALSE(reply.trywait());
}

// A lost wake-up leaves a taker asleep for good: fail loudly instead of hanging the suite.
template<typename Body>
static void withinDeadline(Body body)
{
	std::atomic<bool> done(false);
	std::thread watchdog([&] {
		// 600 sleeps of 100 ms make up the 60 s, and short sleeps let the watchdog end soon after
		// the body does.
		for (int i = 0; i < 600 && !done.load(); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		if (!done.load())
		{
			std::fprintf(stderr, "semaphore test did not finish within 60 s: a wake-up was lost\n");
			// A taker that sleeps for good can be neither woken nor joined, so ending the process
			// is the only way out.
			std::abort();
		}
	});
	body();
	done.store(true);
	watchdog.join();
}

// Takers that find the count at once and takers that sleep, against posters that race with
// them: every post is taken exactly once and no taker is left asleep with a count there.
TEST(StdSemaphore, NoPostIsLostOrTakenTwiceUnderContention)
{
	unsigned int const rounds = 20000;
	withinDeadline([&] {
		// ping-pong: each side sleeps in wait() almost every round
		StdSemaphore ping, pong;
		std::thread T([&] {
			for (unsigned int i = 0; i < rounds; ++i)
			{
				ping.wait();
				pong.post();
			}
		});
		for (unsigned int i = 0; i < rounds; ++i)
		{
			ping.post();
			pong.wait();
		}
		T.join();
		// A count left over would mean that a post had been taken less than once.
		EXPECT_FALSE(ping.trywait());
		EXPECT_FALSE(pong.trywait());

		// four posters, four takers (wait, timedWait and trywait mixed)
		StdSemaphore S;
		std::atomic<uint64_t> taken(0);
		std::vector<std::thread> W;
		for (unsigned int t = 0; t < 4; ++t)
			W.emplace_back([&S, &taken, t, rounds] {
				for (unsigned int i = 0; i < rounds; ++i)
				{
					// Taker 1 repeats timed waits, taker 2 polls, and takers 0 and 3 sleep in
					// wait(), so all three ways of taking compete for one count.
					if (t == 1)
						while (!S.timedWait()) {}
					else if (t == 2)
						while (!S.trywait()) std::this_thread::yield();
					else
						S.wait();
					taken += 1;
				}
			});
		for (unsigned int t = 0; t < 4; ++t)
			W.emplace_back([&S, rounds] {
				for (unsigned int i = 0; i < rounds; ++i)
					S.post();
			});
		for (auto & w : W)
			w.join();
		// Both sides handle 80000 counts. A lost post leaves a taker waiting and trips the
		// watchdog; a post taken twice leaves a count over for the trywait below.
		EXPECT_EQ(4u * rounds, taken.load());
		EXPECT_FALSE(S.trywait());
	});
}

// Many threads increment one counter under each lock kind; no increment may be lost.
template<typename Lock, typename Scope>
static uint64_t countUnderLock(unsigned int const threads, unsigned int const perthread)
{
	Lock lock;
	// Deliberately not atomic: the lock under test is its only protection, so a gap in it can show
	// as a smaller total.
	uint64_t counter = 0;
	std::vector<std::thread> T;
	for (unsigned int i = 0; i < threads; ++i)
		T.emplace_back([&] {
			for (unsigned int j = 0; j < perthread; ++j)
			{
				// The guard lives for one iteration, so the lock is contended anew for every
				// increment.
				Scope s(lock);
				counter += 1;
			}
		});
	for (auto & t : T)
		t.join();
	return counter;
}

TEST(Locks, MutualExclusion)
{
	EXPECT_EQ((countUnderLock<StdMutex, ScopeStdMutex>(4, 20000)), 80000u);
	EXPECT_EQ((countUnderLock<StdSpinLock, ScopeStdSpinLock>(4, 20000)), 80000u);
}

TEST(Locks, ScopeAdoptsAndUnlocksEarly)
{
	StdSpinLock L;
	L.lock();
	{
		// The second argument tells the guard that the lock is already held. Locking again here
		// would spin for ever, as this thread is the owner.
		ScopeStdSpinLock s(L, true);
		EXPECT_FALSE(L.trylock());
		s.unlock();
		EXPECT_TRUE(L.trylock());
		// The guard gave up the lock in s.unlock(), so the one taken by trylock has to be released
		// by hand.
		L.unlock();
	}
	StdMutex M;
	{
		ScopeStdMutex s(M);
		EXPECT_FALSE(M.trylock());
	}
	EXPECT_TRUE(M.trylock());
	M.unlock();
}

TEST(SimpleThreadPoolThreadIdTree, AddRemoveKeepsSortedEntries)
{
	// distinct real thread ids: the threads stay alive until all ids are taken
	StdSemaphore release;
	std::vector<std::thread> threads;
	std::vector<std::thread::id> ids;
	for (int i = 0; i < 9; ++i)
	{
		threads.emplace_back([&] { release.wait(); });
		ids.push_back(threads.back().get_id());
	}
	// One post for each waiting thread, otherwise a join below would hang.
	for (uint64_t i = 0; i < threads.size(); ++i)
		release.post();
	for (auto & t : threads)
		t.join();
	std::sort(ids.begin(), ids.end());
	// std::unique returns the end only when no two neighbours are equal, so this proves the ids
	// distinct.
	ASSERT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

	std::vector<SimpleThreadPoolThreadId> A, B;
	// Deals the sorted ids out in turn: A gets five with even index, B four with odd index. Each
	// array stays ascending, as add expects, and adding B has to weave its entries in between
	// those of A.
	for (uint64_t i = 0; i < ids.size(); ++i)
		(i % 2 ? B : A).push_back(SimpleThreadPoolThreadId(ids[i], nullptr, nullptr, i));

	SimpleThreadPoolThreadIdTree T;
	EXPECT_TRUE(T.enumerate().empty());
	T.add(A.data(), A.data() + A.size());
	T.add(B.data(), B.data() + B.size());
	auto const E = T.enumerate();
	ASSERT_EQ(E.size(), ids.size());
	for (uint64_t i = 0; i < E.size(); ++i)
	{
		EXPECT_EQ(E[i].id, ids[i]);
		// The index was set from the sorted position, so it shows that each entry kept its data
		// along with its id.
		EXPECT_EQ(E[i].index, i);
	}
	T.remove(A.data(), A.data() + A.size());
	auto const F = T.enumerate();
	ASSERT_EQ(F.size(), B.size());
	for (uint64_t i = 0; i < F.size(); ++i)
		EXPECT_EQ(F[i].id, B[i].id);
	T.remove(B.data(), B.data() + B.size());
	EXPECT_TRUE(T.enumerate().empty());
	// Once the last entry is removed, the tree holds no node at all.
	EXPECT_EQ(T.root, nullptr);
}

TEST(SimpleThreadPoolThreadIdTreeDeathTest, DuplicateIdIsFatal)
{
	// In this style the test binary is started afresh for the dying statement, which is more
	// robust when threads are in use.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	std::thread t([] {});
	std::thread::id const id = t.get_id();
	t.join();
	SimpleThreadPoolThreadId const e(id, nullptr, nullptr, 0);
	SimpleThreadPoolThreadIdTree T;
	T.add(&e, &e + 1);
	// The pattern is a regular expression, hence the escaped brackets. An id added twice breaks
	// the strictly ascending order, and the abort happens in the child process.
	EXPECT_DEATH(T.add(&e, &e + 1), "A\\[i-1\\] < A\\[i\\]");
}
