/*
 * Builds perfect hash tables from short entry lists and checks that indexing a table with an
 * entry's hash value gives that entry's position in the list. Lookups take the hash value alone,
 * so the id strings matter only where the hash is computed from them. Failure shows in two ways:
 * the constructor throws, while constructShared returns an empty pointer.
 */
#include <tarvic/hashing/ConstantStringHash.hpp>
#include <tarvic/hashing/EvaHash.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvic::hashing::ConstantStringHash;

namespace
{
	// The hash value is set by hand, so a test can choose exactly which low bits agree or which
	// values repeat.
	struct Entry
	{
		std::string id;
		uint64_t h;
		uint64_t hash() const { return h; }
	};

	struct NamedEntry
	{
		std::string id;
		uint32_t hash() const { return tarvic::hashing::EvaHash::hash(id.data(), id.size(), 0xb979379eu); }
	};
}

TEST(ConstantStringHash, SizesFromTheSeparatingMask)
{
	// maxn bounds the size before doubling: {0, 1, 2, 3} passes with maxn 4 although the table
	// then has 8 slots. A slots value of 0 marks a case where construction must fail.
	struct Case { std::vector<uint64_t> hashes; uint64_t maxn; uint64_t slots; };
	Case const cases[] = {
		{{}, 1, 2},            // nothing to separate: 1 slot works, table is twice that
		{{12345}, 1, 2},
		{{0, 1}, 2, 4},        // separated by 1 bit
		{{0, 2}, 4, 8},        // separated by 2 bits
		{{0, 1, 2, 3}, 4, 8},
		{{0, 1, 2, 3}, 3, 0},  // would need 4 slots
		{{0, 4, 2, 6}, 8, 16}, // 0 and 4 agree in their low 2 bits
		{{0, 4, 2, 6}, 4, 0},
		{{0, 1}, 1, 0},
		{{}, 0, 0},            // maxn 0 always fails
		{{7}, 0, 0},
	};
	for (auto const & c : cases)
	{
		std::vector<Entry> E;
		for (auto h : c.hashes)
			E.push_back(Entry{std::to_string(h), h});
		auto P = ConstantStringHash::constructShared(E.begin(), E.end(), c.maxn);
		if (!c.slots)
		{
			EXPECT_FALSE(P) << c.hashes.size() << " entries, maxn " << c.maxn;
			continue;
		}
		ASSERT_TRUE(P) << c.hashes.size() << " entries, maxn " << c.maxn;
		EXPECT_EQ(P->size(), c.slots);
		uint64_t used = 0;
		// A negative value marks an empty slot. The count shows that unused slots are not mistaken
		// for an entry's position.
		for (uint64_t i = 0; i < P->size(); ++i)
			if ((*P)[i] >= 0)
				++used;
		EXPECT_EQ(used, E.size());
		for (uint64_t i = 0; i < E.size(); ++i)
			EXPECT_EQ((*P)[E[i].h], static_cast<int64_t>(i));
	}
}

TEST(ConstantStringHash, ReadGroupNamesAndCopies)
{
	std::vector<NamedEntry> E;
	for (int i = 0; i < 40; ++i)
		E.push_back(NamedEntry{"sample" + std::to_string(i) + ".L00" + std::to_string(i % 8)});
	ConstantStringHash P(E.begin(), E.end(), 65536);
	// The copy has to answer lookups just as the source does.
	auto const C = P.sclone();
	for (uint64_t i = 0; i < E.size(); ++i)
	{
		EXPECT_EQ(P[E[i].hash()], static_cast<int64_t>(i));
		EXPECT_EQ((*C)[E[i].hash()], static_cast<int64_t>(i));
	}
}

TEST(ConstantStringHash, RepeatedHashValuesAreReportedThenFail)
{
	// Value 5 occurs three times and is reported twice, once for each repeat after the first. No
	// mask can separate equal values, so construction then fails.
	std::vector<Entry> E = {{"a", 5}, {"b", 9}, {"c", 5}, {"d", 5}};
	testing::internal::CaptureStderr();
	std::string msg;
	try
	{
		ConstantStringHash P(E.begin(), E.end(), 65536);
	}
	catch (tarvic::exception::TarvicException const & e)
	{
		msg = e.what();
	}
	std::string const err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(msg, "Cannot create perfect hash of size <= 65536 for 4 elements\n");
	EXPECT_EQ(err,
		"[E] ConstantStringHash hash value 5 is not unique.\n"
		"[E] ConstantStringHash hash value 5 is not unique.\n");

	// Capturing here only keeps the repeated reports out of the test output.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(ConstantStringHash::constructShared(E.begin(), E.end(), 65536));
	testing::internal::GetCapturedStderr();
}
