/*
 * Checks the blocking containers and the batch hand-off for element order, behaviour when empty,
 * termination and delivery across threads. Single-threaded steps fix exact orders and fill counts;
 * the threaded tests mostly give each thread its own result slot and read it after joining, so
 * those results need no lock. The consecutive heap is driven with a small Item type and a recorder
 * passed as the forward queue. For the hand-off, a batch goes round a loop of takeFree, fill,
 * putFull, takeFull and putFree until finish or stop ends it.
 */
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/parallel/BatchHandOff.hpp>
#include <tarvic/parallel/LockedBool.hpp>
#include <tarvic/parallel/StdSynchronousConditionQueue.hpp>
#include <tarvic/parallel/StdSynchronousConsecutiveHeap.hpp>
#include <tarvic/parallel/StdSynchronousQueue.hpp>
#include <tarvic/parallel/StdTerminatableSynchronousHeap.hpp>
#include <tarvic/parallel/StdTerminatableSynchronousQueue.hpp>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace tarvic::parallel;

// Turns a refused take into its message so that it can be compared. On an open, empty heap the
// call blocks, so an element or a terminate has to be there already or come from another thread.
static std::string dequeError(StdTerminatableSynchronousHeap<int> & H)
{
	try
	{
		H.deque();
		return "no error";
	}
	catch (std::runtime_error const & e)
	{
		return e.what();
	}
}

TEST(StdTerminatableSynchronousHeap, GreatestFirst)
{
	StdTerminatableSynchronousHeap<int> H(1);
	for (int v : {3, 1, 4, 1, 5, 9, 2, 6})
		H.enque(v);
	std::vector<int> out;
	for (int i = 0; i < 8; ++i)
		out.push_back(H.deque());
	// The largest element leaves first, and the value 1, enqueued twice, is delivered twice.
	EXPECT_EQ(out, (std::vector<int>{9, 6, 5, 4, 3, 2, 1, 1}));
}

TEST(StdTerminatableSynchronousHeap, TerminationByThreshold)
{
	// threshold 1: closed at once, even with elements queued; enque still works
	StdTerminatableSynchronousHeap<int> H1(1);
	H1.enque(7);
	H1.terminate();
	EXPECT_TRUE(H1.isTerminated());
	// The 7 is still queued, yet the take is refused: termination of this heap wins over its
	// content, whereas the terminatable queue further down is drained first.
	EXPECT_EQ(dequeError(H1), "Heap is terminated");
	H1.enque(8);
	EXPECT_EQ(dequeError(H1), "Heap is terminated");

	// threshold 2: open after one terminate, closed after the second
	StdTerminatableSynchronousHeap<int> H2(2);
	H2.enque(7);
	H2.terminate();
	EXPECT_FALSE(H2.isTerminated());
	EXPECT_EQ(H2.deque(), 7);
	H2.terminate();
	EXPECT_TRUE(H2.isTerminated());
	EXPECT_EQ(dequeError(H2), "Heap is terminated");
}

TEST(StdTerminatableSynchronousHeap, BlockedTakerGetsLateElementOrTermination)
{
	StdTerminatableSynchronousHeap<int> H(1);
	int got = 0;
	// The test holds whichever thread is faster: the taker either sleeps until 42 arrives or finds
	// it waiting. got is read only after the join, which makes the write visible.
	std::thread taker([&] { got = H.deque(); });
	H.enque(42);
	taker.join();
	EXPECT_EQ(got, 42);

	std::string err;
	std::thread waiter([&] { err = dequeError(H); });
	H.terminate();
	waiter.join();
	EXPECT_EQ(err, "Heap is terminated");
}

TEST(StdTerminatableSynchronousQueue, FifoUntilTerminatedThenRefuses)
{
	StdTerminatableSynchronousQueue<int> Q;
	auto error = [](std::function<void()> const & f) -> std::string {
		try { f(); } catch (std::runtime_error const & e) { return e.what(); }
		return "no error";
	};
	Q.enque(1);
	Q.enque(2);
	EXPECT_EQ(Q.getFillState(), 2u);
	EXPECT_FALSE(Q.isTerminated());
	EXPECT_EQ(Q.deque(), 1);

	// a blocked taker gets an element enqueued later
	int got = 0;
	// Empties the queue, so that the taker below can only be served by the later enque.
	EXPECT_EQ(Q.deque(), 2);
	std::thread taker([&] { got = Q.deque(); });
	Q.enque(3);
	taker.join();
	EXPECT_EQ(got, 3);

	Q.enque(4);
	Q.terminate();
	EXPECT_TRUE(Q.isTerminated());
	EXPECT_EQ(Q.getTerminated(), 1u);
	// Unlike the heap, this queue refuses new elements once it is terminated.
	EXPECT_EQ(error([&] { Q.enque(5); }), "StdTerminatableSynchronousQueue::enque: Queue is terminated");
	// what was there before the close is still delivered, then takers are refused
	EXPECT_EQ(Q.deque(), 4);
	EXPECT_EQ(Q.getFillState(), 0u);
	std::string err;
	// The queue is closed and empty by now, so this take has to throw; if it slept instead, the
	// join below would never return.
	std::thread waiter([&] { err = error([&] { Q.deque(); }); });
	waiter.join();
	EXPECT_EQ(err, "StdTerminatableSynchronousQueue::deque: Queue is terminated");
}

TEST(StdSynchronousQueue, FifoTryAndFill)
{
	StdSynchronousQueue<uint64_t> Q;
	uint64_t v = 99;
	// A failed try leaves the target untouched, which the 99 shows.
	EXPECT_FALSE(Q.trydeque(v));
	EXPECT_EQ(v, 99u);
	Q.enque(1);
	Q.enque(2);
	Q.enque(3);
	EXPECT_EQ(Q.getFillState(), 3u);
	EXPECT_EQ(Q.deque(), 1u);
	EXPECT_TRUE(Q.trydeque(v));
	EXPECT_EQ(v, 2u);
	EXPECT_EQ(Q.deque(), 3u);
	EXPECT_EQ(Q.getFillState(), 0u);
}

TEST(StdSynchronousConditionQueue, TimedAndTryTakes)
{
	StdSynchronousConditionQueue<std::string> Q;
	std::string v;
	EXPECT_FALSE(Q.trydeque(v));
	// With nothing queued the timed take gives up and returns false, where deque would go on
	// sleeping.
	EXPECT_FALSE(Q.timeddeque(v));
	Q.enque("a");
	Q.enque("b");
	Q.enque("c");
	EXPECT_TRUE(Q.timeddeque(v));
	EXPECT_EQ(v, "a");
	EXPECT_TRUE(Q.trydeque(v));
	EXPECT_EQ(v, "b");
	EXPECT_EQ(Q.deque(), "c");
}

// Several producers and consumers: every element is delivered exactly once.
TEST(StdSynchronousQueue, ManyProducersAndConsumers)
{
	StdSynchronousQueue<uint64_t> Q;
	unsigned int const P = 4, perP = 5000;
	std::vector<std::vector<uint64_t>> got(P);
	std::vector<std::thread> T;
	// Producer p sends its own range, for example 10000 to 14999 for p = 2, so the ranges do not
	// overlap. p is captured by value because the loop changes it while the threads run.
	for (unsigned int p = 0; p < P; ++p)
		T.emplace_back([&, p] { for (uint64_t i = 0; i < perP; ++i) Q.enque(p * perP + i); });
	// The consumers together take exactly the 20000 elements sent, so each can count its takes and
	// no terminate is needed. Each writes to its own vector.
	for (unsigned int c = 0; c < P; ++c)
		T.emplace_back([&, c] { for (uint64_t i = 0; i < perP; ++i) got[c].push_back(Q.deque()); });
	for (auto & t : T)
		t.join();
	std::vector<uint64_t> all;
	for (auto const & g : got)
		all.insert(all.end(), g.begin(), g.end());
	// Arrival order across threads is arbitrary. After sorting, a lost or doubled element shows up
	// as a position that does not hold its own index.
	std::sort(all.begin(), all.end());
	ASSERT_EQ(all.size(), P * perP);
	for (uint64_t i = 0; i < all.size(); ++i)
		ASSERT_EQ(all[i], i);
}

namespace
{
	struct Item
	{
		uint64_t id;
		// Takes no part in the comparisons, which look at id alone; it shows that the payload
		// travels with its id.
		uint64_t tag;
		Item() : id(0), tag(0) {}
		Item(uint64_t rid, uint64_t rtag = 0) : id(rid), tag(rtag) {}
		bool operator==(Item const & o) const { return id == o.id; }
		bool operator<=(Item const & o) const { return id <= o.id; }
		Item & operator++() { ++id; return *this; }
	};
	struct ItemIdInfo
	{
		// An item serves as its own id information. The result refers to the argument and is valid
		// only as long as that is.
		Item const & operator()(Item const & v) const { return v; }
	};
	struct ItemIdGreater
	{
		// Ordering by greater puts the smallest id on top, as with std::priority_queue.
		bool operator()(Item const & a, Item const & b) const { return a.id > b.id; }
	};
	struct ForwardRecorder
	{
		std::vector<uint64_t> ids;
		// This is the one member the heap needs of a forward queue here. It takes no lock, so the
		// threaded test passes a null pointer instead of a recorder.
		void enque(Item const & v) { ids.push_back(v.id); }
	};
	typedef StdSynchronousConsecutiveHeap<Item, ItemIdInfo, ItemIdGreater> consecutive_heap;

	// Blocks when fewer than n elements have been released, so n has to match what the test made
	// available.
	std::vector<uint64_t> takeReleased(consecutive_heap & H, unsigned int n)
	{
		std::vector<uint64_t> V;
		for (unsigned int i = 0; i < n; ++i)
			V.push_back(H.deque().id);
		return V;
	}
}

TEST(StdSynchronousConsecutiveHeap, ReleasesConsecutiveIdsUpToReadyFor)
{
	ItemIdInfo info;
	ForwardRecorder F;
	consecutive_heap H(ItemIdGreater(), info);
	H.setReadyFor(&F, Item(5));
	EXPECT_TRUE(F.ids.empty());
	// 2 lies below the limit of 5 but has to wait, since 0 and 1 are missing.
	H.enque(&F, Item(2));
	EXPECT_TRUE(F.ids.empty());
	H.enque(&F, Item(0));
	EXPECT_EQ(F.ids, (std::vector<uint64_t>{0}));
	// Closes the gap, so this one call releases both 1 and the waiting 2.
	H.enque(&F, Item(1));
	EXPECT_EQ(F.ids, (std::vector<uint64_t>{0, 1, 2}));
	// Forwarding does not use an element up: the ids already forwarded are still taken from the
	// heap itself.
	EXPECT_EQ(takeReleased(H, 3), (std::vector<uint64_t>{0, 1, 2}));

	// ready-for 0: only id 0 leaves; raising it to 1 lets 1 out, and no further
	ForwardRecorder G;
	consecutive_heap K(ItemIdGreater(), info);
	K.enque(&G, Item(1));
	K.enque(&G, Item(2));
	K.enque(&G, Item(0));
	EXPECT_EQ(G.ids, (std::vector<uint64_t>{0}));
	K.setReadyFor(&G, Item(1));
	EXPECT_EQ(G.ids, (std::vector<uint64_t>{0, 1}));
	// The cast gives the template a queue type to deduce from a null pointer. Nothing is
	// forwarded, but 2 is released all the same and is taken below.
	K.setReadyFor(static_cast<ForwardRecorder *>(nullptr), Item(2));
	EXPECT_EQ(G.ids, (std::vector<uint64_t>{0, 1}));
	EXPECT_EQ(takeReleased(K, 3), (std::vector<uint64_t>{0, 1, 2}));

	// the forms without a forward queue, and a terminatable queue as the forward queue
	consecutive_heap L(ItemIdGreater(), info);
	StdTerminatableSynchronousQueue<Item> finished;
	L.setReadyFor(Item(3));
	L.enque(Item(1));
	// The arrival of 0 also releases the 1 that was enqueued without a forward queue. Both go to
	// the queue given in this call, so it holds two elements.
	L.enque(&finished, Item(0));
	EXPECT_EQ(finished.getFillState(), 2u);
	EXPECT_EQ(finished.deque().id, 0u);
	EXPECT_EQ(finished.deque().id, 1u);
	EXPECT_EQ(takeReleased(L, 2), (std::vector<uint64_t>{0, 1}));
}

TEST(StdSynchronousConsecutiveHeap, ShuffledEnqueuesFromThreadsComeOutInOrder)
{
	ItemIdInfo info;
	consecutive_heap H(ItemIdGreater(), info);
	uint64_t const n = 4000;
	// The limit lies above the largest id, n - 1, so only gaps in the sequence can hold elements
	// back.
	H.setReadyFor(static_cast<ForwardRecorder *>(nullptr), Item(n));
	std::vector<std::thread> T;
	for (uint64_t t = 0; t < 4; ++t)
		// thread t enqueues the ids congruent to t, from the largest down
		T.emplace_back([&, t] {
			// The test comes before the decrement, so the body sees n - 1 down to 0 and the
			// unsigned counter needs no check for negative values.
			for (uint64_t i = n; i-- > 0;)
				if (i % 4 == t)
					H.enque(static_cast<ForwardRecorder *>(nullptr), Item(i, t));
		});
	// Takes run alongside the producers. Id 0 is the last one thread 0 enqueues, so the first take
	// waits for it while later ids pile up in the heap.
	for (uint64_t i = 0; i < n; ++i)
	{
		Item const v = H.deque();
		ASSERT_EQ(v.id, i);
		ASSERT_EQ(v.tag, i % 4);
	}
	for (auto & t : T)
		t.join();
}

TEST(LockedBool, GetSet)
{
	LockedBool B(false);
	EXPECT_FALSE(B.get());
	B.set(true);
	EXPECT_TRUE(B.get());
}

namespace
{
	struct Numbers
	{
		std::vector<uint64_t> v;
		// The hand-off builds its batches from a number; this type ignores it and starts empty.
		explicit Numbers(uint64_t) {}
	};
}

// Several producers share one queue: each one's batches keep their order, the end comes after
// the last producer's finish, a failure ends it at once (the first error is thrown after the
// batches before it). Several consumers each see every batch, and a batch is free again only
// when all of them gave it back. stop() wakes a consumer waiting on an empty queue.
TEST(BatchHandOff, SeveralProducersAndConsumers)
{
	{
		// Three batches serve two producers and one consumer, so 1000 fillings are possible only
		// if batches are given back and reused.
		tarvic::parallel::BatchHandOff<Numbers> H("test", 1, 3, 2, 1);
		std::vector<std::thread> P;
		for (uint64_t p = 0; p < 2; ++p)
			P.emplace_back([&H, p]
			{
				for (uint64_t i = 0; i < 500; ++i)
				{
					Numbers * B = H.takeFree();
					// Packs producer and sequence number into one value: 1003 is batch 3 of
					// producer 1. This works because the sequence stays below 1000.
					B->v.assign(1, p * 1000 + i);
					H.putFull(B);
				}
				H.finish(nullptr);
			});
		std::vector<uint64_t> last(2, 0), count(2, 0);
		while (Numbers * B = H.takeFull())
		{
			uint64_t const x = B->v[0], p = x / 1000;
			// count[p] is the number of batches seen from p so far and thus the sequence number
			// expected next.
			EXPECT_EQ(x % 1000, count[p]);
			count[p] += 1;
			H.putFree(B);
		}
		for (auto & t : P)
			t.join();
		EXPECT_EQ(count, std::vector<uint64_t>(2, 500));
	}
	{
		tarvic::parallel::BatchHandOff<Numbers> H("test", 1, 4, 2, 1);
		Numbers * B = H.takeFree();
		H.putFull(B);
		tarvic::exception::TarvicException se;
		se.getStream() << "first failure" << std::endl;
		se.finish();
		// the other producer has not finished: the failure ends the queue anyway
		H.finish(std::make_exception_ptr(se));
		// The batch handed over before the failure is still delivered; the next take throws.
		EXPECT_EQ(H.takeFull(), B);
		EXPECT_THROW(H.takeFull(), tarvic::exception::TarvicException);
	}
	{
		tarvic::parallel::BatchHandOff<Numbers> H("test", 1, 2, 1, 3);
		std::vector<std::vector<uint64_t> > seen(3);
		std::vector<std::thread> C;
		for (unsigned int c = 0; c < 3; ++c)
			C.emplace_back([&H, &seen, c]
			{
				// Each consumer takes by its own index, so its position in the stream is
				// independent of the others.
				while (Numbers * B = H.takeFull(c))
				{
					seen[c].push_back(B->v[0]);
					H.putFree(B);
				}
			});
		for (uint64_t i = 0; i < 300; ++i)
		{
			// with two batches, a batch can only come back once every consumer is done with it
			Numbers * B = H.takeFree();
			// Were a batch reused too early, a slower consumer would read this newer number and
			// its list would differ from 0 to 299.
			B->v.assign(1, i);
			H.putFull(B);
		}
		H.finish(nullptr);
		for (auto & t : C)
			t.join();
		std::vector<uint64_t> all(300);
		for (uint64_t i = 0; i < 300; ++i)
			all[i] = i;
		for (auto const & s : seen)
			EXPECT_EQ(s, all);
	}
	{
		tarvic::parallel::BatchHandOff<Numbers> H("test", 1, 2, 1, 2);
		std::thread waiter([&H] { EXPECT_EQ(H.takeFull(1), nullptr); });
		H.stop();
		waiter.join();
		// Both batches are free, yet after stop a producer gets null and can leave its loop as
		// well.
		EXPECT_EQ(H.takeFree(), nullptr);
	}
	// Zero producers or zero consumers are rejected on construction.
	EXPECT_THROW(tarvic::parallel::BatchHandOff<Numbers>("test", 1, 2, 0, 1), tarvic::exception::TarvicException);
	EXPECT_THROW(tarvic::parallel::BatchHandOff<Numbers>("test", 1, 2, 1, 0), tarvic::exception::TarvicException);
}
