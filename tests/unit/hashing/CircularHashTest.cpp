#include <tarvic/hashing/CircularHash.hpp>

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
	// collects moved-out entries; refuses when more than capacity bytes are held
	struct TestOverflow
	{
		uint64_t capacity;
		uint64_t held;
		std::vector<std::string> entries;
		std::vector<unsigned int> pieces;

		explicit TestOverflow(uint64_t const rcapacity = ~0ull) : capacity(rcapacity), held(0) {}

		bool needFlush(uint64_t const L, bool const) const { return held + L > capacity; }

		void write(uint8_t const * p, uint64_t const n, bool const first, uint64_t const L)
		{
			if (first)
			{
				entries.emplace_back();
				entries.back().reserve(L);
				pieces.push_back(0);
				held += L;
			}
			entries.back().append(reinterpret_cast<char const *>(p), n);
			pieces.back() += 1;
		}

		void clear() { entries.clear(); pieces.clear(); held = 0; }
	};

	typedef tarvic::hashing::CircularHash<TestOverflow> hash_type;

	bool put(hash_type & H, std::string const & s, uint32_t const h)
	{
		return H.putEntry(reinterpret_cast<uint8_t const *>(s.data()), s.size(), h);
	}

	std::string get(hash_type & H, uint32_t const h, tarvic::autoarray::AutoArray<uint8_t> & copy)
	{
		auto const P = H.getEntry(h);
		uint8_t const * p = H.getEntryData(P, copy);
		return std::string(reinterpret_cast<char const *>(p), P.second);
	}
}

TEST(CircularHash, RingSizeAndLimits)
{
	TestOverflow O;
	hash_type H(O, 2, 5);
	EXPECT_EQ(H.getRingSize(), 32u);
	EXPECT_TRUE(H.flush());
	EXPECT_FALSE(H.hasEntry(0));

	// an entry that cannot fit into the ring is refused, nothing changes
	EXPECT_THROW(put(H, std::string(24, 'x'), 1), tarvic::exception::TarvicException);
	EXPECT_TRUE(put(H, std::string(23, 'x'), 1));
	EXPECT_EQ(H.getNumEntries(), 1u);

	EXPECT_THROW(hash_type(O, 32, 220), tarvic::exception::TarvicException);
	// 220 * 2^24 rounds up to 2^32: positions would reach the empty-slot marker
	try
	{
		hash_type T(O, 24, 220);
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_STREQ(ex.what(), "CircularHash: table size is too big.\n");
	}
}

TEST(CircularHash, SlotCollisionMovesOlderEntryOut)
{
	TestOverflow O;
	hash_type H(O, 4, 64);
	ASSERT_TRUE(put(H, "first", 0x11));
	ASSERT_TRUE(put(H, "second", 0x21)); // same slot (low 4 bits)
	EXPECT_EQ(H.getSlotOverflows(), 1u);
	EXPECT_FALSE(H.hasEntry(0x11));
	EXPECT_TRUE(H.hasEntry(0x21));
	ASSERT_EQ(O.entries.size(), 1u);
	EXPECT_EQ(O.entries[0], "first");
	tarvic::autoarray::AutoArray<uint8_t> copy;
	EXPECT_EQ(get(H, 0x21, copy), "second");
	// a different hash in an occupied slot is not found
	EXPECT_FALSE(H.hasEntry(0x31));
	H.eraseEntry(0x21);
	EXPECT_FALSE(H.hasEntry(0x21));
	EXPECT_EQ(H.getNumEntries(), 0u);
}

TEST(CircularHash, WrappingEntryIsCopiedAndOverflowsInTwoPieces)
{
	TestOverflow O;
	hash_type H(O, 2, 16); // ring of 64 bytes
	ASSERT_EQ(H.getRingSize(), 64u);
	ASSERT_TRUE(put(H, std::string(40, 'a'), 0)); // bytes 0..47
	std::string const w = "0123456789abcdefghij"; // header at 48, data 56..75 wraps
	ASSERT_TRUE(put(H, w, 1));
	// the first entry lay in the way and was moved out to make room
	EXPECT_EQ(H.getRoomOverflows(), 1u);
	EXPECT_EQ(O.entries.at(0), std::string(40, 'a'));
	tarvic::autoarray::AutoArray<uint8_t> copy;
	auto const P = H.getEntry(1);
	EXPECT_EQ(P.first, 56u);
	uint8_t const * p = H.getEntryData(P, copy);
	EXPECT_EQ(p, copy.begin());
	EXPECT_EQ(copy.size(), w.size());
	EXPECT_EQ(std::string(reinterpret_cast<char const *>(p), w.size()), w);
	EXPECT_TRUE(H.flush());
	ASSERT_EQ(O.entries.size(), 2u);
	EXPECT_EQ(O.entries[1], w);
	EXPECT_EQ(O.pieces[1], 2u);
}

TEST(CircularHash, FillingMovesOldestAheadFirst)
{
	TestOverflow O;
	hash_type H(O, 4, 4); // ring of 64 bytes, 16 slots
	// 16-byte entries (8 header + 8 data): four fill the ring
	for (uint32_t i = 0; i < 4; ++i)
		ASSERT_TRUE(put(H, std::string(8, 'a' + i), i));
	EXPECT_TRUE(O.entries.empty());
	ASSERT_TRUE(put(H, std::string(8, 'e'), 4));
	ASSERT_TRUE(put(H, std::string(8, 'f'), 5));
	ASSERT_EQ(O.entries.size(), 2u);
	EXPECT_EQ(O.entries[0], std::string(8, 'a'));
	EXPECT_EQ(O.entries[1], std::string(8, 'b'));
	EXPECT_EQ(H.getRoomOverflows(), 2u);
	// flush goes by ring position: e and f lie at 0 and 16, before c and d
	O.clear();
	EXPECT_TRUE(H.flush());
	std::vector<std::string> const want = {std::string(8, 'e'), std::string(8, 'f'), std::string(8, 'c'), std::string(8, 'd')};
	EXPECT_EQ(O.entries, want);
}

TEST(CircularHash, FullOverflowStopsAndResumes)
{
	TestOverflow O(10);
	hash_type H(O, 4, 4);
	ASSERT_TRUE(put(H, std::string(8, 'a'), 1));
	ASSERT_TRUE(put(H, std::string(8, 'b'), 2));
	// the slot of 1 is taken by 17: a needs 8 bytes, the overflow has room
	ASSERT_TRUE(put(H, std::string(8, 'c'), 17));
	// now 8 of 10 bytes are held: moving b out is refused and nothing of d is stored
	EXPECT_FALSE(put(H, std::string(8, 'd'), 18));
	EXPECT_TRUE(H.hasEntry(2));
	EXPECT_FALSE(H.hasEntry(18));
	EXPECT_FALSE(H.flush());
	O.clear();
	EXPECT_TRUE(put(H, std::string(8, 'd'), 18));
	EXPECT_FALSE(H.hasEntry(2));
	EXPECT_EQ(O.entries.at(0), std::string(8, 'b'));
}

// random puts, lookups and erases against a model: every entry stored is either still in the
// table with its bytes or has reached the overflow exactly once
TEST(CircularHash, AgreesWithModel)
{
	std::mt19937 rng(11);
	for (uint32_t hashbits : {0u, 3u, 6u})
	{
		TestOverflow O;
		hash_type H(O, hashbits, 200);
		std::map<uint32_t, std::string> inTable;
		std::multiset<std::string> expectOut;
		tarvic::autoarray::AutoArray<uint8_t> copy;
		for (unsigned int op = 0; op < 20000; ++op)
		{
			uint32_t const h = rng() % 200;
			if (rng() % 4)
			{
				std::string s;
				unsigned int const l = rng() % 60;
				for (unsigned int i = 0; i < l; ++i)
					s.push_back(static_cast<char>(rng()));
				s += std::to_string(op);
				uint64_t const before = O.entries.size();
				ASSERT_TRUE(put(H, s, h));
				// whatever left the table went to the overflow
				for (uint64_t i = before; i < O.entries.size(); ++i)
				{
					bool found = false;
					for (auto it = inTable.begin(); it != inTable.end(); ++it)
						if (it->second == O.entries[i])
						{
							inTable.erase(it);
							found = true;
							break;
						}
					ASSERT_TRUE(found);
				}
				inTable[h] = s;
			}
			else if (inTable.count(h))
			{
				ASSERT_TRUE(H.hasEntry(h));
				ASSERT_EQ(get(H, h, copy), inTable[h]);
				if (rng() % 2)
				{
					H.eraseEntry(h);
					inTable.erase(h);
				}
			}
			else
				ASSERT_FALSE(H.hasEntry(h));
			ASSERT_EQ(H.getNumEntries(), inTable.size());
		}
		uint64_t const before = O.entries.size();
		ASSERT_TRUE(H.flush());
		ASSERT_EQ(O.entries.size() - before, inTable.size());
		EXPECT_EQ(H.getNumEntries(), 0u);
	}
}

// The table remembers the first entry ahead of the write position between calls; after any
// mix of puts, erases, refusals of a full overflow and flushes it must be the entry a fresh
// search from the write position finds (or, when that entry has gone, lead to it)
TEST(CircularHash, RememberedNextEntryIsTheFirstAhead)
{
	std::mt19937 rng(5);
	for (uint32_t hashbits : {2u, 4u, 6u})
	{
		TestOverflow O(300);
		hash_type H(O, hashbits, 100);
		unsigned int checked = 0;
		for (unsigned int op = 0; op < 20000; ++op)
		{
			uint32_t const h = rng() % 64;
			unsigned int const what = rng() % 10;
			if (what < 6)
			{
				std::string const s(rng() % 50, static_cast<char>('a' + op % 26));
				if (!put(H, s, h))
					O.clear();
			}
			else if (what < 9)
				H.eraseEntry(h);
			else if (rng() % 20 == 0)
			{
				O.capacity = ~0ull;
				ASSERT_TRUE(H.flush());
				O.capacity = 300;
				O.clear();
			}
			if (H.nextValid && H.starts.hasNext1())
			{
				uint64_t const want = H.starts.next1(H.writepos);
				uint64_t const got = H.starts.getBit(H.nextStart) ? H.nextStart : H.starts.next1(H.nextStart);
				ASSERT_EQ(got, want) << "hashbits " << hashbits << " op " << op;
				checked += 1;
			}
		}
		EXPECT_GT(checked, 1000u);
	}
}
