/*
 * Drives a thread pool with packages whose action tells the dispatcher to record, block or throw,
 * and compares the order of dispatch and the error join reports. Order tests work with a gate: a
 * blocking package occupies the only worker, the test waits for entered, queues more packages
 * behind it and then posts release. A normal run ends with terminate and then join; an exception
 * from a dispatcher ends the pool without terminate. The comparator and StdThread, which keeps the
 * error of its callable, are also tested on their own.
 */
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <tarvic/parallel/SimpleThreadPool.hpp>
#include <tarvic/parallel/StdThread.hpp>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace tarvic::parallel;
using tarvic::exception::TarvicException;

namespace
{
	// A package that records its tag, optionally blocks until released, optionally throws.
	struct TestPackage : public SimpleThreadWorkPackage
	{
		int tag;
		enum Action { record, block, throwTarvic, throwStd, throwInt, waitPanicThenThrow } action;
		// Every package is built with package id 0, so the constructor gives the pool no hint of
		// the order in which packages are enqueued.
		TestPackage(uint64_t prio, uint64_t disp, uint64_t sub, int rtag, Action raction = record)
		: SimpleThreadWorkPackage(prio, disp, 0, sub), tag(rtag), action(raction) {}
		char const * getPackageName() const override { return "TestPackage"; }
	};

	struct RecordingDispatcher : public SimpleThreadWorkPackageDispatcher
	{
		// Guards order, which workers append to while the test thread may read it.
		StdMutex lock;
		std::vector<int> order;
		// A blocking package posts entered and then waits for release. Semaphores remember posts,
		// so it does not matter which side gets there first.
		StdSemaphore entered;
		StdSemaphore release;
		// Needed by waitPanicThenThrow alone, and has to be set before such a package is enqueued.
		SimpleThreadPool * pool = nullptr;

		// Returns a copy made under the lock, so the caller can compare it while workers go on.
		std::vector<int> getOrder()
		{
			ScopeStdMutex s(lock);
			return order;
		}

		void dispatch(SimpleThreadWorkPackage * P, SimpleThreadPoolInterfaceEnqueTermInterface &) override
		{
			TestPackage * T = dynamic_cast<TestPackage *>(P);
			{
				// The tag is recorded before the action, so packages that block or throw appear in
				// the order too. The lock ends with this block; held across release.wait(), it
				// would make getOrder() hang.
				ScopeStdMutex s(lock);
				order.push_back(T->tag);
			}
			switch (T->action)
			{
				case TestPackage::record:
					break;
				case TestPackage::block:
					entered.post();
					release.wait();
					break;
				case TestPackage::throwTarvic:
				{
					TarvicException ex;
					ex.getStream() << "error " << T->tag << "\n";
					ex.finish();
					throw ex;
				}
				case TestPackage::throwStd:
					throw std::runtime_error("std error");
				case TestPackage::throwInt:
					throw 5;
				case TestPackage::waitPanicThenThrow:
				{
					entered.post();
					// Panic mode starts when another package has failed, so the exception below is
					// certain to be the second one. This needs another worker, as this one stays
					// busy here.
					while (!pool->isInPanicMode())
						std::this_thread::yield();
					TarvicException ex;
					ex.getStream() << "late error\n";
					ex.finish();
					throw ex;
				}
			}
		}
	};

	// Returns the text of the error join throws. join waits for the workers to end, so terminate
	// or a failing package has to come first.
	std::string joinError(SimpleThreadPool & pool)
	{
		try
		{
			pool.join();
			return "no error";
		}
		catch (TarvicException const & ex)
		{
			return ex.what();
		}
	}
}

TEST(SimpleThreadPool, SubIdAndPriorityOrderBehindABusyWorker)
{
	SimpleThreadPool pool(1);
	RecordingDispatcher D;
	uint64_t const id = pool.getNextDispatcherId();
	pool.registerDispatcher(id, &D);

	TestPackage blocker(0, id, 0, 0, TestPackage::block);
	pool.enque(&blocker);
	D.entered.wait();
	// the only worker is busy: everything below waits in the heap
	TestPackage p3(0, id, 3, 3), p1(0, id, 1, 1), p2(0, id, 2, 2), high(1, id, 9, 100);
	pool.enque(&p3);
	pool.enque(&p1);
	pool.enque(&p2);
	pool.enque(&high);
	// This package blocks as well. Once it posts entered, everything ahead of it has been
	// dispatched and the order can be read.
	TestPackage last(0, id, 4, 4, TestPackage::block);
	pool.enque(&last);
	D.release.post();
	D.entered.wait();
	EXPECT_EQ(D.getOrder(), (std::vector<int>{0, 100, 1, 2, 3, 4}));
	// Lets the last package finish; without this post its worker would stay blocked and join would
	// not return.
	D.release.post();
	pool.terminate();
	EXPECT_EQ(joinError(pool), "no error");
	EXPECT_FALSE(pool.isInPanicMode());
}

TEST(SimpleThreadPool, DifferentDispatchersRunInEnqueueOrder)
{
	// packages queued behind a busy worker, in this order: (dispatcher a or b, sub id); they run
	// in enqueue order, whatever the dispatcher ids and sub ids
	struct Item { bool second; uint64_t subid; };
	// In an item, second chooses dispatcher b, whose id is the larger one as it was handed out
	// later.
	struct Case { char const * why; std::vector<Item> items; };
	Case const cases[] = {
		{ "the larger dispatcher id first", { { true, 0 }, { false, 0 }, { true, 0 } } },
		{ "sub ids order one dispatcher's packages only", { { false, 7 }, { true, 2 }, { false, 9 } } },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.why);
		SimpleThreadPool pool(1);
		RecordingDispatcher D;
		uint64_t const a = pool.getNextDispatcherId();
		uint64_t const b = pool.getNextDispatcherId();
		pool.registerDispatcher(a, &D);
		pool.registerDispatcher(b, &D);

		TestPackage blocker(0, a, 0, 0, TestPackage::block);
		pool.enque(&blocker);
		D.entered.wait();
		// The pool gets raw pointers, and unique_ptr keeps the packages in place while the vector
		// grows.
		std::vector<std::unique_ptr<TestPackage>> queued;
		std::vector<int> want{ 0 };
		for (auto const & item : c.items)
		{
			// Tags count from 1 in enqueue order, after the 0 of the blocker, so the expected
			// order is simply ascending.
			int const tag = static_cast<int>(queued.size()) + 1;
			queued.emplace_back(new TestPackage(0, item.second ? b : a, item.subid, tag));
			pool.enque(queued.back().get());
			want.push_back(tag);
		}
		int const lasttag = static_cast<int>(queued.size()) + 1;
		// Sub id 100 is larger than the others of dispatcher a, so this package also comes last by
		// the rule within one dispatcher.
		TestPackage last(0, a, 100, lasttag, TestPackage::block);
		pool.enque(&last);
		want.push_back(lasttag);
		D.release.post();
		D.entered.wait();
		EXPECT_EQ(D.getOrder(), want);
		D.release.post();
		pool.terminate();
		pool.join();
	}
}

TEST(SimpleThreadPoolWorkPackageComparator, PairwiseRules)
{
	struct P : SimpleThreadWorkPackage
	{
		P(uint64_t prio, uint64_t disp, uint64_t pkg, uint64_t sub) : SimpleThreadWorkPackage(prio, disp, pkg, sub) {}
		char const * getPackageName() const override { return "P"; }
	};
	// after: a is taken after b
	struct Case { P a; P b; bool after; char const * why; };
	// Several rules are tried both ways round, because a heap comparator has to be a strict
	// ordering: if a comes after b, b must not come after a. The last pair compares equal packages
	// and has to give false. In the first pair b wins on priority although its package and sub ids
	// are larger.
	Case const cases[] = {
		{P(0, 0, 0, 0), P(1, 0, 5, 9), true, "higher priority first"},
		{P(1, 0, 5, 9), P(0, 0, 0, 0), false, "higher priority first"},
		{P(0, 3, 1, 4), P(0, 3, 9, 2), true, "one dispatcher: smaller sub id first"},
		{P(0, 3, 9, 2), P(0, 3, 1, 4), false, "one dispatcher: smaller sub id first"},
		{P(0, 3, 9, 2), P(0, 3, 1, 2), true, "one dispatcher, equal sub ids: enqueued first"},
		{P(0, 1, 1, 7), P(0, 2, 2, 0), false, "two dispatchers: enqueued first, whatever the sub ids"},
		{P(0, 2, 2, 0), P(0, 1, 1, 7), true, "two dispatchers: enqueued first, whatever the sub ids"},
		{P(0, 2, 4, 1), P(0, 1, 4, 3), true, "equal package ids: smaller dispatcher id first"},
		{P(0, 1, 4, 3), P(0, 1, 4, 3), false, "irreflexive"},
	};
	SimpleThreadWorkPackageComparator C;
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.why);
		EXPECT_EQ(C(&c.a, &c.b), c.after);
	}
}

TEST(SimpleThreadPool, FirstErrorIsKeptAndRethrownByJoin)
{
	struct Case { TestPackage::Action action; char const * text; };
	Case const cases[] = {
		{TestPackage::throwTarvic, "error 7\n"},
		{TestPackage::throwStd, "std error"},
		{TestPackage::throwInt, "[E] unknown exceptin caught in SimpleThreadPoolThread::run"},
	};
	for (auto const & c : cases)
	{
		SimpleThreadPool pool(1);
		RecordingDispatcher D;
		pool.registerDispatcher(0, &D);
		TestPackage bad(0, 0, 0, 7, c.action);
		// With its larger sub id this package stays behind the failing one, even if both are
		// queued before the worker wakes.
		TestPackage after(0, 0, 1, 8);
		pool.enque(&bad);
		pool.enque(&after);
		// There is no terminate here: the failure itself stops the workers, so join can return.
		EXPECT_EQ(joinError(pool), c.text);
		EXPECT_TRUE(pool.isInPanicMode());
		// the queued package behind the failure is not run, and join throws again
		EXPECT_EQ(D.getOrder(), (std::vector<int>{7}));
		EXPECT_EQ(joinError(pool), c.text);
	}
}

TEST(SimpleThreadPool, SecondErrorIsDropped)
{
	// Two workers are needed: one spins in the late package while the other runs the one that
	// fails first.
	SimpleThreadPool pool(2);
	RecordingDispatcher D;
	D.pool = &pool;
	pool.registerDispatcher(0, &D);
	TestPackage late(0, 0, 0, 1, TestPackage::waitPanicThenThrow);
	pool.enque(&late);
	// Makes sure the late package already occupies a worker before the failing one is queued.
	D.entered.wait();
	TestPackage first(0, 0, 0, 2, TestPackage::throwTarvic);
	pool.enque(&first);
	EXPECT_EQ(joinError(pool), "error 2\n");
}

TEST(SimpleThreadPool, PoolStartedWhileAJoinedOneLives)
{
	// the joined pool's threads are gone, so new threads may reuse their ids
	std::vector<std::unique_ptr<SimpleThreadPool>> joined;
	// The joined pools stay alive in the vector while the next ones start, so anything they left
	// registered under a reused thread id would collide.
	for (int i = 0; i < 4; ++i)
	{
		joined.emplace_back(new SimpleThreadPool(3));
		joined.back()->terminate();
		joined.back()->join();
	}
	SimpleThreadPool pool(3);
	RecordingDispatcher D;
	pool.registerDispatcher(0, &D);
	TestPackage p(0, 0, 0, 1);
	pool.enque(&p);
	pool.terminate();
	EXPECT_EQ(joinError(pool), "no error");
	// a second join after the register entries went is harmless
	EXPECT_EQ(joinError(*joined.front()), "no error");
}

TEST(SimpleThreadPool, DispatcherIds)
{
	SimpleThreadPool pool(1);
	RecordingDispatcher D;
	EXPECT_EQ(pool.getNextDispatcherId(), 0u);
	EXPECT_EQ(pool.getNextDispatcherId(), 1u);
	// Registering an id chosen by hand moves the counter past it, so 2 is not handed out again.
	pool.registerDispatcher(2, &D);
	EXPECT_EQ(pool.getNextDispatcherId(), 3u);
	pool.terminate();
	pool.join();
}

TEST(SimpleThreadPool, TerminateIdleAndDestroyUnterminated)
{
	{
		SimpleThreadPool pool(4);
		// The workers have had no package at all, so terminate has to end them while they are
		// idle.
		pool.terminate();
		EXPECT_EQ(joinError(pool), "no error");
	}
	{
		// never terminated nor joined: the destructor stops the workers itself. The dispatcher
		// and the package belong to the caller and must outlive the pool, which may still be
		// running the package when its destructor starts.
		RecordingDispatcher D;
		TestPackage p(0, 0, 0, 1);
		SimpleThreadPool pool(3);
		pool.registerDispatcher(0, &D);
		pool.enque(&p);
	}
	{
		// unwinding through a pool with a busy-then-idle worker
		RecordingDispatcher D;
		TestPackage p(0, 0, 0, 1, TestPackage::block);
		try
		{
			SimpleThreadPool pool(2);
			pool.registerDispatcher(0, &D);
			pool.enque(&p);
			D.entered.wait();
			// Lets the package finish before the exception unwinds the pool, whose destructor
			// would otherwise wait for a worker that is blocked for good.
			D.release.post();
			throw std::runtime_error("unwind");
		}
		catch (std::runtime_error const &)
		{
		}
		// The dispatcher is declared outside the try block, so its record is still there after the
		// pool is gone.
		EXPECT_EQ(D.getOrder(), (std::vector<int>{1}));
	}
}

namespace
{
	// Each package enqueues the next one until a count is reached, on several workers at once.
	struct ChainPackage : public SimpleThreadWorkPackage
	{
		// Number of times the package is still to be enqueued again. It needs no atomic, because
		// one dispatch at a time works on a package.
		uint64_t left = 0;
		char const * getPackageName() const override { return "ChainPackage"; }
	};
	struct ChainDispatcher : public SimpleThreadWorkPackageDispatcher
	{
		std::atomic<uint64_t> runs{0};
		StdSemaphore done;
		void dispatch(SimpleThreadWorkPackage * P, SimpleThreadPoolInterfaceEnqueTermInterface & pool) override
		{
			ChainPackage * C = dynamic_cast<ChainPackage *>(P);
			runs += 1;
			if (C->left)
			{
				// Has to come before the enque: from then on another worker may run the same
				// package, so this call must not touch it any more.
				C->left -= 1;
				pool.enque(C);
			}
			else
				done.post();
		}
	};
}

TEST(SimpleThreadPool, DispatchersEnqueueFurtherPackages)
{
	SimpleThreadPool pool(4);
	ChainDispatcher D;
	uint64_t const id = pool.getNextDispatcherId();
	pool.registerDispatcher(id, &D);
	std::vector<ChainPackage> chains(8);
	for (auto & c : chains)
	{
		// The packages are default constructed, so the dispatcher id has to be set before the pool
		// sees them.
		c.dispatcherid = id;
		c.left = 500;
		pool.enque(&c);
	}
	// Each chain posts done once, in its last run. Waiting for all eight means no dispatcher is
	// still enqueuing when terminate is called.
	for (uint64_t i = 0; i < chains.size(); ++i)
		D.done.wait();
	// A chain runs once for the first enque and once for each of its 500 repeats.
	EXPECT_EQ(D.runs.load(), 8u * 501u);
	pool.terminate();
	pool.join();
}

namespace
{
	struct FailingCallable : public StdThreadCallable
	{
		int kind;
		explicit FailingCallable(int rkind) : kind(rkind) {}
		void run() override
		{
			if (kind == 0)
				return;
			if (kind == 1)
			{
				TarvicException ex;
				ex.getStream() << "tarvic\n";
				ex.finish();
				throw ex;
			}
			if (kind == 2)
				throw std::logic_error("logic");
			// A double is not a std::exception, so this reaches the handler for unknown types.
			throw 1.5;
		}
	};
}

TEST(StdThread, KeepsErrorsOfItsCallable)
{
	struct Case { int kind; bool failed; char const * text; };
	Case const cases[] = {
		{0, false, nullptr},
		{1, true, "tarvic\n"},
		{2, true, "logic"},
		{3, true, "[E] StdThread::dispatch: caught unknown exception\n"},
	};
	for (auto const & c : cases)
	{
		std::unique_ptr<StdThreadCallable> callable(new FailingCallable(c.kind));
		StdThread T(callable, "t");
		// The thread has taken ownership of the callable and left the caller's pointer null.
		EXPECT_FALSE(callable);
		// A default id means that no thread is running, which holds before start and again after
		// the join.
		EXPECT_EQ(T.get_id(), std::thread::id());
		T.start();
		EXPECT_NE(T.get_id(), std::thread::id());
		T.tryJoin();
		// A second join has to be harmless.
		T.tryJoin();
		EXPECT_EQ(T.get_id(), std::thread::id());
		EXPECT_TRUE(T.hasFinished());
		EXPECT_EQ(T.hasFailed(), c.failed);
		if (c.text)
		{
			ASSERT_NE(T.getError(), nullptr);
			EXPECT_STREQ(T.getError()->what(), c.text);
		}
		else
			EXPECT_EQ(T.getError(), nullptr);
	}
}
