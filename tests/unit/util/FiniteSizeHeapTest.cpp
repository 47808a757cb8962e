/*
 * Tests a heap with explicit capacity and a growing array. The heap is filled by push, which
 * relies on room being there, or by pushBump, which enlarges the storage first when needed, and is
 * then drained to compare the order with a sorted copy.
 */
#include <tarvic/util/FiniteSizeHeap.hpp>
#include <tarvic/util/PushBuffer.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using tarvic::util::FiniteSizeHeap;
using tarvic::util::PushBuffer;

TEST(FiniteSizeHeap, PopsInOrder)
{
	FiniteSizeHeap<int> H(3);
	for (int v : {3, 1, 2})
		H.push(v);
	EXPECT_TRUE(H.full());
	EXPECT_EQ(H.pop(), 1);
	int out = 0;
	H.pop(out);
	EXPECT_EQ(out, 2);
	EXPECT_EQ(H.top(), 3);
	H.popvoid();
	EXPECT_TRUE(H.empty());
}

TEST(FiniteSizeHeap, RandomSequencesWithDuplicatesAndComparator)
{
	std::mt19937 rng(11);
	for (int n : {1, 2, 3, 4, 5, 16, 17, 200})
	{
		std::vector<int> V(n);
		// Only ten values are possible, so the runs of 16 and more elements must contain
		// duplicates.
		for (auto & v : V)
			v = static_cast<int>(rng() % 10);
		// With std::greater the largest element is popped first. Starting at capacity 0 makes
		// pushBump grow the heap from nothing.
		FiniteSizeHeap<int, std::greater<int> > H(0, std::greater<int>());
		for (auto v : V)
			H.pushBump(v);
		EXPECT_GE(H.capacity(), static_cast<uint64_t>(n));
		std::vector<int> got;
		while (!H.empty())
			got.push_back(H.pop());
		std::sort(V.begin(), V.end(), std::greater<int>());
		EXPECT_EQ(got, V) << n;
	}
}

TEST(FiniteSizeHeap, PushBumpClearEnsureAndCopy)
{
	FiniteSizeHeap<uint64_t> H(0);
	std::vector<uint64_t> caps;
	for (uint64_t v = 5; v > 0; --v)
	{
		H.pushBump(v);
		caps.push_back(H.capacity());
	}
	// Capacity doubles only when the heap is full: 0 becomes 1, then 2, then 4; the fourth push
	// still fits and the fifth gives 8.
	EXPECT_EQ(caps, (std::vector<uint64_t>{1, 2, 4, 4, 8}));

	FiniteSizeHeap<uint64_t> C(1);
	// C has room for one element, so copyFrom must enlarge it to take five.
	C.copyFrom(H);
	EXPECT_EQ(C.size(), 5u);
	for (uint64_t v = 1; v <= 5; ++v)
		EXPECT_EQ(C.pop(), v);
	EXPECT_EQ(H.size(), 5u);

	H.clear();
	EXPECT_TRUE(H.empty());
	H.ensureSize(20);
	EXPECT_GE(H.capacity(), 20u);
}

// begin/end cover exactly the elements held (not the popped ones left in the storage beyond)
TEST(FiniteSizeHeap, BeginEndHoldTheElements)
{
	FiniteSizeHeap<int> H(0);
	EXPECT_EQ(H.begin(), H.end());
	for (int v : {7, 3, 9, 1, 5})
		H.pushBump(v);
	H.popvoid();
	H.popvoid();
	std::vector<int> got(H.begin(), H.end());
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<int>{5, 7, 9}));
	EXPECT_EQ(*H.begin(), H.top());
}

TEST(PushBuffer, GrowsAndKeepsElements)
{
	PushBuffer<int> P;
	for (int i = 0; i < 100; ++i)
	{
		int & slot = P.push(i * 3);
		EXPECT_EQ(slot, i * 3);
		// Written through the reference before the next push, which may move the elements.
		slot += 1;
	}
	EXPECT_EQ(P.size(), 100u);
	for (int i = 0; i < 100; ++i)
		EXPECT_EQ(P[i], i * 3 + 1);
	EXPECT_EQ(P.end() - P.begin(), 100);
}
