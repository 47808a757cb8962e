/*
 * Tests object pools that lend out pointers and take them back. A fixed pool makes its objects in
 * the constructor, a growing one makes more when a get finds it empty. A live object counter shows
 * that every object is released, also when construction fails half way.
 */
#include <tarvic/util/AutoArrayCharBaseAllocator.hpp>
#include <tarvic/util/AutoArrayCharBaseTypeInfo.hpp>
#include <tarvic/util/FreeList.hpp>
#include <tarvic/util/GrowingFreeList.hpp>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

using namespace tarvic::util;

namespace
{
	struct Counted
	{
		static int live;
		Counted() { ++live; }
		virtual ~Counted() { --live; }
	};
	int Counted::live = 0;

	// makes objects until its budget is spent, then fails
	struct BudgetAllocator
	{
		// A pointer, so that copies of the allocator draw on the same budget as the test's
		// variable.
		int * budget;
		Counted * operator()() const
		{
			// With a budget of 2, two calls succeed and the third throws.
			if ((*budget)-- <= 0)
				throw std::runtime_error("no more");
			return new Counted;
		}
	};
}

TEST(FreeList, GetPutAndRelease)
{
	{
		FreeList<Counted> FL(3);
		EXPECT_EQ(Counted::live, 3);
		EXPECT_EQ(FL.capacity(), 3u);
		std::set<Counted *> S;
		while (!FL.empty())
			S.insert(FL.get());
		EXPECT_EQ(S.size(), 3u);
		auto it = S.begin();
		FL.put(*it++);
		EXPECT_EQ(FL.putAndCount(*it++), 2u);
		// one object stays with the caller
		delete *it;
	}
	// The pool released the two objects it got back; the third was deleted by the caller, so the
	// pool must not touch it.
	EXPECT_EQ(Counted::live, 0);
}

TEST(FreeList, FailedConstructionReleasesWhatWasMade)
{
	int budget = 2;
	// The extra parentheses keep the comma between the template arguments from splitting the
	// macro's arguments.
	EXPECT_THROW((FreeList<Counted, BudgetAllocator>(5, BudgetAllocator{&budget})), std::runtime_error);
	EXPECT_EQ(Counted::live, 0);
}

TEST(FreeList, SharedBuffers)
{
	FreeList<AutoArrayCharBaseAllocator::array_type, AutoArrayCharBaseAllocator, AutoArrayCharBaseTypeInfo> FL(2, AutoArrayCharBaseAllocator(65536));
	auto p = FL.get();
	ASSERT_TRUE(p);
	EXPECT_EQ(p->size(), 65536u);
	FL.put(p);
	EXPECT_EQ(FL.freeCount(), 2u);
}

TEST(GrowingFreeList, DoublesWhenEmpty)
{
	{
		GrowingFreeList<Counted> GL;
		EXPECT_EQ(GL.capacity(), 0u);
		std::vector<Counted *> taken;
		std::vector<uint64_t> sizes;
		for (int i = 0; i < 8; ++i)
		{
			taken.push_back(GL.get());
			sizes.push_back(GL.capacity());
		}
		// Growth happens on the gets numbered 1, 2, 3 and 5, the ones that find no free object: 0,
		// 1, 2, 4, 8.
		EXPECT_EQ(sizes, (std::vector<uint64_t>{1, 2, 4, 4, 8, 8, 8, 8}));
		EXPECT_EQ(std::set<Counted *>(taken.begin(), taken.end()).size(), 8u);
		EXPECT_EQ(Counted::live, 8);

		// returned objects are handed out again before the pool grows
		GL.put(taken[3]);
		GL.put(taken[5]);
		// Last in, first out: taken[5] was put back after taken[3].
		EXPECT_EQ(GL.get(), taken[5]);
		EXPECT_EQ(GL.get(), taken[3]);
		EXPECT_EQ(GL.capacity(), 8u);
		for (auto p : taken)
			GL.put(p);
		// more puts than objects: the bound-tested slot refuses
		EXPECT_THROW(GL.put(taken[0]), tarvic::exception::TarvicException);
	}
	// the destructor releases every object ever made
	EXPECT_EQ(Counted::live, 0);
}

TEST(GrowingFreeList, FailedGrowthLeavesThePoolUnchanged)
{
	int budget = 3;
	{
		GrowingFreeList<Counted, BudgetAllocator> GL(BudgetAllocator{&budget});
		Counted * a = GL.get();  // 1 object
		Counted * b = GL.get();  // grows to 2
		EXPECT_THROW(GL.get(), std::runtime_error); // growing to 4 needs 2 more, only 1 left
		EXPECT_EQ(GL.capacity(), 2u);
		// The one object made before the failure has to be deleted again, which leaves a and b.
		EXPECT_EQ(Counted::live, 2);
		GL.put(b);
		EXPECT_EQ(GL.get(), b);
		GL.put(a);
		GL.put(b);
	}
	EXPECT_EQ(Counted::live, 0);
}
