/*
 * Checks that free lists give an object to one holder at a time and destroy what they made. Obj
 * counts its living instances in a static atomic, and the counting tests keep the list in an inner
 * block so that the count can be read after its destructor.
 */
#include <tarvic/parallel/LockedFreeList.hpp>
#include <tarvic/parallel/LockedGrowingFreeList.hpp>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace tarvic::parallel;

namespace
{
	struct Obj
	{
		static std::atomic<int> alive;
		// Zero while nobody holds the object; the thread test uses it as an in-use mark.
		int v = 0;
		Obj() { ++alive; }
		~Obj() { --alive; }
	};
	std::atomic<int> Obj::alive{0};
}

TEST(LockedFreeList, GetIfGivesNullWhenExhausted)
{
	{
		LockedFreeList<Obj, tarvic::util::FreeListDefaultAllocator<Obj>, tarvic::util::FreeListDefaultTypeInfo<Obj>> L(2);
		EXPECT_EQ(L.capacity(), 2u);
		EXPECT_EQ(Obj::alive.load(), 2);
		Obj * a = L.getIf();
		Obj * b = L.getIf();
		ASSERT_NE(a, nullptr);
		ASSERT_NE(b, nullptr);
		EXPECT_NE(a, b);
		EXPECT_EQ(L.getIf(), nullptr);
		// b is still out, so one object is free, and the next take has to return a.
		EXPECT_EQ(L.putAndCount(a), 1u);
		EXPECT_EQ(L.getIf(), a);
		L.put(a);
		L.put(b);
		EXPECT_EQ(L.capacity(), 2u);
	}
	EXPECT_EQ(Obj::alive.load(), 0);
}

TEST(LockedFreeList, ThreadsNeverShareAnObject)
{
	LockedFreeList<Obj, tarvic::util::FreeListDefaultAllocator<Obj>, tarvic::util::FreeListDefaultTypeInfo<Obj>> L(3);
	std::atomic<int> misuse{0};
	std::vector<std::thread> T;
	// Four threads compete for three objects, so getIf may return null and the round is skipped.
	for (int t = 0; t < 4; ++t)
		T.emplace_back([&] {
			for (int i = 0; i < 20000; ++i)
			{
				Obj * o = L.getIf();
				if (!o)
					continue;
				// A nonzero value means another thread holds the same object.
				if (o->v++ != 0)
					misuse++;
				o->v--;
				L.put(o);
			}
		});
	for (auto & t : T)
		t.join();
	EXPECT_EQ(misuse.load(), 0);
}

TEST(LockedGrowingFreeList, GrowsWhenEmptyAndRecycles)
{
	{
		LockedGrowingFreeList<Obj> L;
		std::set<Obj *> seen;
		std::vector<Obj *> taken;
		for (int i = 0; i < 5; ++i)
			taken.push_back(L.get());
		for (Obj * o : taken)
			seen.insert(o);
		EXPECT_EQ(seen.size(), 5u);
		// 1, 2, 4, 8: five gets made eight objects
		EXPECT_EQ(Obj::alive.load(), 8);
		for (Obj * o : taken)
			L.put(o);
		// all eight are free again and handed out without making more
		std::set<Obj *> again;
		for (int i = 0; i < 8; ++i)
			again.insert(L.get());
		EXPECT_EQ(again.size(), 8u);
		// std::includes needs sorted ranges, which std::set provides.
		EXPECT_TRUE(std::includes(again.begin(), again.end(), seen.begin(), seen.end()));
		EXPECT_EQ(Obj::alive.load(), 8);
	}
	EXPECT_EQ(Obj::alive.load(), 0);
}
