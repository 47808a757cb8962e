/*
 * Covers a small record of rank, text and number: its serialised form, a reader with one record of
 * lookahead, and the external sort. The serialised form starts with the rank in big endian, so
 * records can be ordered from their raw bytes or from an integer key without being decoded. The
 * tests hold these shortcuts to the order of the decoded records, also for ties, and do the same
 * for the comparator of the related rank-pair entries.
 */
#include "CollationTestSupport.hpp"

#include <tarvic/alnio/OptEntryRefRankCmp.hpp>
#include <tarvic/alnio/OptName.hpp>
#include <tarvic/alnio/OptNameReader.hpp>
#include <tarvic/sorting/SerialisingSortingBufferedOutputFile.hpp>

#include <gtest/gtest.h>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

using tarvic::alnio::OptName;
using tarvic::alnio::OptNameReader;
using namespace orvanetest;

namespace
{
	// The order of OptName looks at the rank alone, so equality of whole records has to be tested
	// field by field.
	bool same(OptName const & a, OptName const & b)
	{
		return a.rank == b.rank && a.text == b.text && a.number == b.number;
	}
}

TEST(OptName, SerialisedFormRoundTrips)
{
	// Covers an empty text, one of more than 255 bytes, and the limits of both integer types.
	OptName const cases[] = {
		OptName(0, "", -1),
		OptName(5, "read:1:2:3", -1),
		OptName(7, "76M2S", 249250620),
		OptName(std::numeric_limits<uint64_t>::max(), std::string(300, 'x'), std::numeric_limits<int64_t>::max()),
		OptName(1, "10M", std::numeric_limits<int64_t>::min()),
	};
	for (auto const & c : cases)
	{
		std::stringstream s;
		c.serialise(s);
		std::string const bytes = s.str();
		// rank first, 8 bytes big endian
		for (int i = 0; i < 8; ++i)
			ASSERT_EQ(static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(c.rank >> (8 * (7 - i))));
		OptName const back(s);
		EXPECT_TRUE(same(back, c)) << c.rank << " " << c.text << " " << c.number;
		// Reading must take exactly the bytes of one record, or the next record in a file would
		// start at the wrong place.
		EXPECT_EQ(s.peek(), EOF);
	}
	EXPECT_TRUE(OptName(1, "b", 0) < OptName(2, "a", 0));
	// With equal ranks neither text nor number decides, so neither record is less than the other.
	EXPECT_FALSE(OptName(2, "a", 0) < OptName(2, "b", 5));
	OptName const def;
	EXPECT_EQ(def.text, "");

	// a record cut short is an error
	std::stringstream s;
	OptName(3, "abcdef", 17).serialise(s);
	std::string cut = s.str();
	// The last three bytes are missing, so the record starts well and the stream ends within it.
	cut.resize(cut.size() - 3);
	std::stringstream t(cut);
	OptName o;
	EXPECT_THROW(o.deserialise(t), tarvic::exception::TarvicException);
}

TEST(OptNameReader, PeekAndGet)
{
	ScratchDir dir;
	std::ofstream(dir("empty")).close();
	{
		OptNameReader R(dir("empty"));
		OptName o;
		EXPECT_FALSE(R.peekNext(o));
		EXPECT_FALSE(R.getNext(o));
	}
	{
		// The stream closes at the end of this block, which flushes the records before the reader
		// opens the file.
		std::ofstream out(dir("recs"), std::ios::binary);
		OptName(1, "a", -1).serialise(out);
		OptName(4, "5M", 100).serialise(out);
	}
	OptNameReader R(dir("recs"));
	OptName o;
	ASSERT_TRUE(R.peekNext(o));
	EXPECT_TRUE(same(o, OptName(1, "a", -1)));
	// Peeking twice gives the same record, and the getNext after it returns that record once more
	// before moving on.
	ASSERT_TRUE(R.peekNext(o));
	EXPECT_TRUE(same(o, OptName(1, "a", -1)));
	ASSERT_TRUE(R.getNext(o));
	EXPECT_TRUE(same(o, OptName(1, "a", -1)));
	ASSERT_TRUE(R.getNext(o));
	EXPECT_TRUE(same(o, OptName(4, "5M", 100)));
	EXPECT_FALSE(R.peekNext(o));
	EXPECT_FALSE(R.getNext(o));
	EXPECT_THROW(OptNameReader(dir("missing")), tarvic::exception::TarvicException);
}

// the mate-CIGAR store: records written in any order, sorted by rank with the external sort,
// read back in rank order
TEST(OptName, MateCigarStoreThroughExternalSort)
{
	ScratchDir dir;
	std::mt19937 rng(1);
	std::vector<OptName> V;
	// The ranks 0, 3, 6 and so on are distinct, so just one sorted order exists and the result can
	// be compared with V record by record.
	for (uint64_t i = 0; i < 5000; ++i)
		V.push_back(OptName(i * 3, std::to_string(1 + rng() % 150) + "M", static_cast<int64_t>(rng())));
	std::vector<OptName> shuffled = V;
	std::shuffle(shuffled.begin(), shuffled.end(), rng);
	{
		// The buffer is small against 5000 records, whose ranks alone take 40000 bytes.
		tarvic::sorting::SerialisingSortingBufferedOutputFile<OptName> S(dir("sort"), 1024);
		for (auto const & o : shuffled)
			S.put(o);
		// Taken after the last put, since the merger hands out the records in their final order.
		auto M = S.getMerger();
		std::ofstream out(dir("matecigar"), std::ios::binary);
		OptName o;
		while (M->getNext(o))
			o.serialise(out);
	}
	OptNameReader R(dir("matecigar"));
	OptName o;
	for (auto const & want : V)
	{
		ASSERT_TRUE(R.getNext(o));
		ASSERT_TRUE(same(o, want));
	}
	EXPECT_FALSE(R.getNext(o));
}

// The orders on serialised records agree with the orders on the records, including equal keys
// and ranks that differ only in high or low bytes.
TEST(OptName, SerialisedOrdersAgreeWithRecordOrders)
{
	std::mt19937_64 rng(5);
	// Neighbours such as 255 and 256 show a wrong byte order: compared from the lowest byte, 255
	// would come out as the larger one.
	uint64_t const picks[] = { 0, 1, 255, 256, 1ull << 32, (1ull << 56) + 3, std::numeric_limits<uint64_t>::max() };
	// Two draws in three come from the short list, so equal ranks turn up often.
	auto rank = [&]() { return rng() % 3 ? picks[rng() % 7] : rng(); };
	auto bytes = [](auto const & v) {
		std::ostringstream o;
		v.serialise(o);
		return o.str();
	};
	// The pointer is good only while the string lives, so callers keep the bytes in named strings.
	auto ptr = [](std::string const & s) { return reinterpret_cast<uint8_t const *>(s.data()); };

	tarvic::alnio::OptEntryRefRankCmp const cmp;
	for (int i = 0; i < 2000; ++i)
	{
		OptName const a(rank(), std::string(rng() % 5, 'x'), -1), b(rank(), "y", 7);
		std::string const sa = bytes(a), sb = bytes(b);
		// Each comparison is made in both directions, so for equal ranks both results must be
		// false.
		EXPECT_EQ(OptName::lessSerialised(ptr(sa), ptr(sb)), a < b);
		EXPECT_EQ(OptName::lessSerialised(ptr(sb), ptr(sa)), b < a);
		EXPECT_EQ(OptName::serialisedKey(ptr(sa)) < OptName::serialisedKey(ptr(sb)), a < b);
		EXPECT_EQ(OptName::serialisedKey(ptr(sb)) < OptName::serialisedKey(ptr(sa)), b < a);

		// Each field of f copies that of e about half the time, so ties in one field, and in both,
		// are covered.
		tarvic::alnio::OptEntry const e(rank(), rank()), f(rng() % 2 ? e.duprank : rank(), rng() % 2 ? e.refrank : rank());
		std::string const se = bytes(e), sf = bytes(f);
		EXPECT_EQ(cmp.lessSerialised(ptr(se), ptr(sf)), cmp(e, f));
		EXPECT_EQ(cmp.lessSerialised(ptr(sf), ptr(se)), cmp(f, e));
		EXPECT_EQ(cmp.serialisedKey(ptr(se)) < cmp.serialisedKey(ptr(sf)), cmp(e, f));
		EXPECT_EQ(cmp.serialisedKey(ptr(sf)) < cmp.serialisedKey(ptr(se)), cmp(f, e));
	}
}

// Sorting on keys leaves records of equal rank in the order that sorting the record pointers
// with lessSerialised gives (the order optical names had before keys were used): the sort
// buffer holds the pointers last record first, and std::sort moves by comparisons alone.
TEST(OptName, SortOnKeysKeepsTheOrderOfEqualRanks)
{
	std::mt19937_64 rng(17);
	// With one rank all 3000 records tie, with 7 about 430 share each rank, and with 1000 about
	// three.
	for (uint64_t ranks : {1, 7, 1000})
	{
		SCOPED_TRACE(std::to_string(ranks) + " distinct ranks");
		std::vector<OptName> in;
		// The number in the text tells records of equal rank apart, so a changed order among them
		// shows in the output.
		for (int i = 0; i < 3000; ++i)
			in.push_back(OptName(rng() % ranks, "read" + std::to_string(i), -1));

		std::vector<std::string> serialised;
		for (auto const & o : in)
		{
			std::ostringstream s;
			o.serialise(s);
			serialised.push_back(s.str());
		}
		// Pointers are taken only once the vector is full: growing it moves the strings, and short
		// ones keep their bytes inside the string object.
		std::vector<uint8_t const *> P;
		for (auto it = serialised.rbegin(); it != serialised.rend(); ++it)
			P.push_back(reinterpret_cast<uint8_t const *>(it->data()));
		std::sort(P.begin(), P.end(), [](uint8_t const * a, uint8_t const * b) { return OptName::lessSerialised(a, b); });
		std::string want;
		// A pointer does not tell where its record ends, so the string it came from is looked up
		// to copy the whole record.
		for (auto p : P)
			want += serialised[std::find_if(serialised.begin(), serialised.end(), [p](std::string const & s) { return reinterpret_cast<uint8_t const *>(s.data()) == p; }) - serialised.begin()];

		ScratchDir dir;
		// Large enough to hold all 3000 short records at once, so the order of ties comes from one
		// sort and not from merging.
		tarvic::sorting::SerialisingSortingBufferedOutputFile<OptName> S(dir("sort"), 1 << 20);
		for (auto const & o : in)
			S.put(o);
		std::ostringstream got;
		S.writeSorted(got);
		// Compared inside EXPECT_TRUE, so a failure does not print both long binary strings.
		EXPECT_TRUE(got.str() == want);
	}
}
