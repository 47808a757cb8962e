/*
 * Exercises an open-addressed map whose slot count is a power of two given by a bit count.
 * Inserting replaces the value of a stored key and throws when a new key finds no free slot; the
 * table grows only when the caller asks for it through extendInternal. The tests cover full and
 * slotless tables, growth, cloning and inserts from several threads.
 */
#include <tarvic/util/SimpleHashMap.hpp>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using tarvic::util::SimpleHashMap;
typedef SimpleHashMap<uint64_t, uint64_t> map64;

namespace
{
	// Returns the text of the exception thrown by f. The fallback text makes a comparison fail
	// when nothing was thrown.
	std::string messageOf(std::function<void()> f)
	{
		try
		{
			f();
		}
		catch (std::exception const & e)
		{
			return e.what();
		}
		return "no exception";
	}
}

TEST(SimpleHashMap, InsertReplaceGetContains)
{
	map64 M(4);
	M.insert(17, 1);
	M.insert(17, 2);
	EXPECT_EQ(M.size(), 1u);
	EXPECT_EQ(M.get(17), 2u);
	uint64_t v = 0;
	EXPECT_TRUE(M.contains(17, v));
	EXPECT_EQ(v, 2u);
	EXPECT_FALSE(M.contains(18));
	// 4 bits give 16 slots, and the key inserted twice counts once.
	EXPECT_DOUBLE_EQ(M.loadFactor(), 1.0 / 16.0);
	EXPECT_EQ(messageOf([&] { M.get(18); }), "SimpleHashMap::get() called for key 18 which is not contained.\n");
}

TEST(SimpleHashMap, FullTableRefusesAndStaysUnchanged)
{
	// One bit gives two slots, so the third distinct key finds no room.
	map64 M(1);
	M.insert(1, 10);
	M.insert(2, 20);
	EXPECT_EQ(messageOf([&] { M.insert(3, 30); }), "SimpleHashMap::insert(): unable to insert, table is full.\n");
	EXPECT_EQ(M.size(), 2u);
	EXPECT_EQ(M.get(1), 10u);
	EXPECT_EQ(M.get(2), 20u);
	EXPECT_FALSE(M.contains(3));
	// replacing a stored key still works in a full table
	M.insert(2, 21);
	EXPECT_EQ(M.get(2), 21u);
	// absent keys end their search after one full cycle
	EXPECT_EQ(messageOf([&] { M.get(3); }), "SimpleHashMap::get() called for key 3 which is not contained.\n");
}

TEST(SimpleHashMap, EveryKeyCanFillEverySlot)
{
	// odd probe steps visit all slots: a table fills completely whatever the keys
	for (unsigned bits : {0u, 1u, 3u, 6u})
	{
		// The keys differ by multiples of 65536 and so share their low 16 bits. With 0 bits there
		// is a single slot.
		map64 M(bits);
		uint64_t const n = uint64_t(1) << bits;
		for (uint64_t i = 0; i < n; ++i)
			M.insert(i * 65536 + 7, i);
		EXPECT_EQ(M.size(), n);
		for (uint64_t i = 0; i < n; ++i)
			EXPECT_EQ(M.get(i * 65536 + 7), i);
		EXPECT_THROW(M.insert(99, 0), tarvic::exception::TarvicException);
	}
}

TEST(SimpleHashMap, DefaultConstructedHasNoSlots)
{
	map64 M;
	EXPECT_FALSE(M.contains(0));
	EXPECT_THROW(M.insert(0, 0), tarvic::exception::TarvicException);
	EXPECT_THROW(M.get(0), tarvic::exception::TarvicException);
}

TEST(SimpleHashMap, ReservedKeyIsNeverFound)
{
	map64 M(2);
	M.insert(5, 1);
	// unused() is the key held by empty slots. Three of the four slots are empty here, so a plain
	// key comparison would report a match.
	EXPECT_FALSE(M.contains(map64::unused()));
}

TEST(SimpleHashMap, ExtendAndCloneKeepContents)
{
	SimpleHashMap<uint64_t, uint32_t> M(2);
	std::mt19937_64 rng(5);
	std::map<uint64_t, uint32_t> ref;
	for (uint32_t i = 0; i < 1000; ++i)
	{
		// The caller has to extend before inserting, as insert does not grow the table.
		if (M.loadFactor() >= 0.75)
			M.extendInternal(1);
		uint64_t const k = rng() >> 1;
		M.insert(k, i);
		ref[k] = i;
	}
	EXPECT_EQ(M.size(), ref.size());
	// Starting at 4 slots, the table doubles whenever it is three quarters full. The last doubling
	// comes at 768 of 1024 entries, giving 2048; 1000 entries stay below the next limit of 1536.
	EXPECT_EQ(M.getTableSize(), 2048u);
	M.extendInternal(2);
	EXPECT_EQ(M.getTableSize(), 8192u);
	auto C = M.uclone();
	// Changing the source after cloning shows that the clone has its own storage: 4242 is never
	// among the values 0 to 999 kept in ref.
	M.insert(ref.begin()->first, 4242);
	for (auto const & kv : ref)
		EXPECT_EQ(C->get(kv.first), kv.second);
	EXPECT_EQ(C->size(), ref.size());
	EXPECT_EQ(M.get(ref.begin()->first), 4242u);

	uint64_t occupied = 0;
	// Iteration visits empty slots too, so they have to be filtered out by key.
	for (auto const & slot : *C)
		if (slot.first.load() != map64::unused())
			++occupied;
	EXPECT_EQ(occupied, ref.size());
}

TEST(SimpleHashMap, ConcurrentInsertsOfDistinctAndEqualKeys)
{
	map64 M(12);
	std::vector<std::thread> T;
	for (uint64_t t = 0; t < 4; ++t)
		T.emplace_back([&M, t] {
			for (uint64_t i = 0; i < 500; ++i)
			{
				M.insert(t * 1000 + i, i);
				// every thread also inserts the same shared keys
				M.insert(100000 + i, 1);
			}
		});
	for (auto & t : T)
		t.join();
	// 4 * 500 keys belong to single threads and 500 are shared. The shared ones must be counted
	// once although four threads insert them.
	EXPECT_EQ(M.size(), 2500u);
	for (uint64_t t = 0; t < 4; ++t)
		for (uint64_t i = 0; i < 500; ++i)
			ASSERT_EQ(M.get(t * 1000 + i), i);
}
