#include "CollationTestSupport.hpp"

#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/alnio/StrCmpNum.hpp>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::CircularHashCollatingBamDecoder;
using namespace orvanetest;

namespace
{
	uint32_t const excludeMask = 0x100 | 0x200 | 0x800;

	struct Output
	{
		std::vector<std::string> items; // "P a b", "S a", "O1 a", "O2 a" in output order
		uint64_t rank = 0;
		uint64_t runs = 0;
	};

	Output collate(std::vector<BamAlignment> const & input, std::string const & tmp, uint32_t hashbits, uint64_t listsize,
		RecordingCallback * cb = nullptr)
	{
		VectorDecoder reader(input);
		CircularHashCollatingBamDecoder C(reader, tmp, excludeMask, hashbits, listsize);
		if (cb)
			C.addInputCallback(cb);
		Output O;
		std::pair<BamAlignment const *, BamAlignment const *> P;
		while (C.tryPair(P))
		{
			if (P.first && P.second)
				O.items.push_back("P " + recordId(*P.first) + " " + recordId(*P.second));
			else if (P.first)
				O.items.push_back((P.first->isPaired() ? "O1 " : "S ") + recordId(*P.first));
			else
				O.items.push_back("O2 " + recordId(*P.second));
		}
		EXPECT_FALSE(C.tryPair(P));
		O.rank = C.getRank();
		O.runs = C.getNumRuns();
		return O;
	}

	// a random input: pairs, single-end reads, orphans of both kinds and excluded records
	struct RandomInput
	{
		std::vector<BamAlignment> records;
		std::multiset<std::string> expected;
		std::vector<std::string> singlesInOrder;
	};

	RandomInput makeInput(std::mt19937 & rng, unsigned int const pairs, int order)
	{
		RandomInput R;
		struct Item { std::string name; int32_t pos; BamAlignment A; };
		std::vector<Item> V;
		int32_t pos = 0;
		auto add = [&](std::string const & name, uint32_t flags, int32_t p) {
			std::string seq(1 + rng() % 30, 'A');
			V.push_back(Item{name, p, makeRead(name, flags, pos++, seq)});
			return recordId(V.back().A);
		};
		for (unsigned int i = 0; i < pairs; ++i)
		{
			std::string const name = "rd:" + std::to_string(rng() % 4) + ":" + std::to_string(i * 7 + rng() % 5);
			int32_t const p1 = rng() % 1000000, p2 = p1 + rng() % 5000;
			std::string const a = add(name, 0x1 | 0x40 | (rng() % 2 ? 0x20 : 0x10), p1);
			std::string const b = add(name, 0x1 | 0x80, p2);
			R.expected.insert("P " + a + " " + b);
			if (rng() % 10 == 0)
				add(name, 0x1 | 0x40 | (rng() % 2 ? 0x100 : 0x800), p1 + 10); // excluded
			if (rng() % 20 == 0)
				add(name, 0x1 | 0x80 | 0x200, p2 + 3); // excluded (QC fail)
		}
		for (unsigned int i = 0; i < pairs / 10; ++i)
		{
			std::string const a = add("single" + std::to_string(i), 0, rng() % 1000000);
			R.expected.insert("S " + a);
			std::string const o1 = add("lonely:" + std::to_string(i) + ":a", 0x1 | 0x40, rng() % 1000000);
			R.expected.insert("O1 " + o1);
			std::string const o2 = add("lonely:" + std::to_string(i) + ":b", 0x1 | 0x80, rng() % 1000000);
			R.expected.insert("O2 " + o2);
		}
		if (order == 0)
			std::shuffle(V.begin(), V.end(), rng);
		else if (order == 1)
			std::stable_sort(V.begin(), V.end(), [](Item const & a, Item const & b) { return a.pos < b.pos; });
		else
			std::stable_sort(V.begin(), V.end(), [](Item const & a, Item const & b) {
				return tarvic::alnio::StrCmpNum::strcmpnum(a.name.c_str(), b.name.c_str()) < 0; });
		for (auto & I : V)
		{
			if (!I.A.isPaired())
				R.singlesInOrder.push_back("S " + recordId(I.A));
			R.records.push_back(std::move(I.A));
		}
		return R;
	}
}

TEST(CircularHashCollatingBamDecoder, EmptyInputGivesNothing)
{
	ScratchDir dir;
	std::vector<BamAlignment> input;
	Output const O = collate(input, dir("tmp"), 4, 1 << 16);
	EXPECT_TRUE(O.items.empty());
	EXPECT_EQ(O.rank, 0u);
	EXPECT_FALSE(std::filesystem::exists(dir("tmp")));
}

TEST(CircularHashCollatingBamDecoder, SingleEndReadsComeOutAtOnceInOrder)
{
	ScratchDir dir;
	std::vector<BamAlignment> input;
	std::vector<std::string> want;
	for (int i = 0; i < 20; ++i)
	{
		input.push_back(makeRead("s" + std::to_string(20 - i), 0, i));
		want.push_back("S " + recordId(input.back()));
	}
	VectorDecoder reader(input);
	CircularHashCollatingBamDecoder C(reader, dir("tmp"), excludeMask, 4, 1 << 16);
	std::pair<BamAlignment const *, BamAlignment const *> P;
	for (int i = 0; i < 20; ++i)
	{
		ASSERT_TRUE(C.tryPair(P));
		ASSERT_TRUE(P.first && !P.second);
		EXPECT_EQ("S " + recordId(*P.first), want[i]);
		EXPECT_EQ(C.getRank(), static_cast<uint64_t>(i + 1)); // handed out as soon as read
	}
	EXPECT_FALSE(C.tryPair(P));
}

TEST(CircularHashCollatingBamDecoder, ClosePairsAndOrphans)
{
	ScratchDir dir;
	std::vector<BamAlignment> input;
	input.push_back(makeRead("b", 0x1 | 0x80, 1));  // read 2 first
	input.push_back(makeRead("x", 0x1 | 0x40 | 0x100, 1)); // excluded
	input.push_back(makeRead("b", 0x1 | 0x40, 2));
	input.push_back(makeRead("a", 0x1 | 0x40, 3));
	input.push_back(makeRead("a", 0x1 | 0x80, 4));
	input.push_back(makeRead("m1", 0x1 | 0x40, 5)); // mate missing
	input.push_back(makeRead("m2", 0x1 | 0x80, 6)); // mate missing
	RecordingCallback cb;
	Output const O = collate(input, dir("tmp"), 6, 1 << 16, &cb);
	std::vector<std::string> const want = {
		"P " + recordId(input[2]) + " " + recordId(input[0]),
		"P " + recordId(input[3]) + " " + recordId(input[4]),
		"O1 " + recordId(input[5]),
		"O2 " + recordId(input[6]),
	};
	EXPECT_EQ(O.items, want);
	EXPECT_EQ(O.rank, input.size());
	// callbacks see every record, the excluded one too
	ASSERT_EQ(cb.seen.size(), input.size());
	for (uint64_t i = 0; i < input.size(); ++i)
		EXPECT_EQ(cb.seen[i], recordId(input[i]));
}

// two read 1 with one name and one read 2: one pair and one orphan read 1, both when they meet
// in the hash and when they meet only in the merge
TEST(CircularHashCollatingBamDecoder, DuplicateReadOne)
{
	for (bool spread : {false, true})
	{
		ScratchDir dir;
		std::vector<BamAlignment> input;
		input.push_back(makeRead("dup", 0x1 | 0x40, 1));
		if (spread)
			for (int i = 0; i < 200; ++i)
				input.push_back(makeRead("f" + std::to_string(i), 0x1 | 0x40, 1000 + i));
		input.push_back(makeRead("dup", 0x1 | 0x40, 2));
		if (spread)
			for (int i = 0; i < 200; ++i)
				input.push_back(makeRead("g" + std::to_string(i), 0x1 | 0x40, 2000 + i));
		input.push_back(makeRead("dup", 0x1 | 0x80, 3));
		Output const O = collate(input, dir("tmp"), spread ? 1 : 8, spread ? 2000 : 1 << 16);
		uint64_t pairs = 0, orphans = 0;
		for (auto const & s : O.items)
			if (s.find("dup") != std::string::npos)
			{
				if (s[0] == 'P')
					++pairs;
				else if (s.rfind("O1 ", 0) == 0)
					++orphans;
				else
					ADD_FAILURE() << s;
			}
		EXPECT_EQ(pairs, 1u) << spread;
		EXPECT_EQ(orphans, 1u) << spread;
		if (!spread)
		{
			// the later read 1 displaced the earlier, which became the orphan
			EXPECT_EQ(O.items.at(0), "P " + recordId(input[1]) + " " + recordId(input[2]));
		}
	}
}

// the main property: on random inputs in three orders and with hash and overflow sizes that
// force many runs, every pair comes out exactly once and so do the single ends and orphans
TEST(CircularHashCollatingBamDecoder, AgreesWithModelOnRandomInputs)
{
	std::mt19937 rng(2024);
	struct Sizes { uint32_t hashbits; uint64_t listsize; bool expectRuns; };
	Sizes const sizes[] = { {2, 3000, true}, {4, 20000, true}, {10, 1 << 22, false} };
	for (int order = 0; order < 3; ++order)
		for (auto const & sz : sizes)
		{
			ScratchDir dir;
			RandomInput const R = makeInput(rng, 2000, order);
			RecordingCallback cb;
			Output const O = collate(R.records, dir("tmp"), sz.hashbits, sz.listsize, &cb);
			std::multiset<std::string> const got(O.items.begin(), O.items.end());
			EXPECT_EQ(got, R.expected) << "order " << order << " hashbits " << sz.hashbits;
			EXPECT_EQ(O.rank, R.records.size());
			if (sz.expectRuns && order != 2)
			{
				EXPECT_GT(O.runs, 1u) << "order " << order << " hashbits " << sz.hashbits;
			}
			// single-end reads keep their input order
			std::vector<std::string> singles;
			for (auto const & s : O.items)
				if (s[0] == 'S')
					singles.push_back(s);
			EXPECT_EQ(singles, R.singlesInOrder);
			// each input record reached the callbacks exactly once, in order (puts-back included)
			ASSERT_EQ(cb.seen.size(), R.records.size());
			for (uint64_t i = 0; i < R.records.size(); ++i)
				ASSERT_EQ(cb.seen[i], recordId(R.records[i]));
			EXPECT_FALSE(std::filesystem::exists(dir("tmp")));
		}
}

// pairs found by an overflow flush come out in name order
TEST(CircularHashCollatingBamDecoder, FlushPairsInNameOrder)
{
	ScratchDir dir;
	std::vector<BamAlignment> input;
	// all read 1 first, then all read 2: with one slot every read 1 is pushed to the overflow
	std::vector<std::string> names = {"n10", "n2", "n33", "n1", "n9", "n100"};
	for (uint64_t i = 0; i < names.size(); ++i)
		input.push_back(makeRead(names[i], 0x1 | 0x40, static_cast<int32_t>(i)));
	for (uint64_t i = 0; i < names.size(); ++i)
		input.push_back(makeRead(names[i], 0x1 | 0x80, static_cast<int32_t>(10 + i)));
	Output const O = collate(input, dir("tmp"), 0, 1 << 16);
	std::vector<std::string> got;
	for (auto const & s : O.items)
	{
		ASSERT_EQ(s[0], 'P');
		got.push_back(s.substr(2, s.find('/') - 2));
	}
	std::vector<std::string> const want = {"n1", "n2", "n9", "n10", "n33", "n100"};
	EXPECT_EQ(got, want);
}

TEST(CircularHashCollatingBamDecoder, SizesAreRangeChecked)
{
	ScratchDir dir;
	std::vector<BamAlignment> input;
	VectorDecoder reader(input);
	EXPECT_THROW(CircularHashCollatingBamDecoder(reader, dir("a"), 0, 24, 1 << 20), tarvic::exception::TarvicException);
	EXPECT_THROW(CircularHashCollatingBamDecoder(reader, dir("b"), 0, 4, 0), tarvic::exception::TarvicException);
	try
	{
		CircularHashCollatingBamDecoder C(reader, dir("c"), 0, 99, 1 << 20);
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_NE(std::string(ex.what()).find("colhashbits"), std::string::npos);
	}
}

TEST(CircularHashCollatingBamDecoder, OversizedRecordsAreRefused)
{
	ScratchDir dir;
	// a record longer than the ring of 256 bytes (hashbits 0)
	std::vector<BamAlignment> input;
	input.push_back(makeRead("big", 0x1 | 0x40, 1, std::string(300, 'A')));
	{
		VectorDecoder reader(input);
		CircularHashCollatingBamDecoder C(reader, dir("a"), 0, 0, 1 << 20);
		std::pair<BamAlignment const *, BamAlignment const *> P;
		EXPECT_THROW(C.tryPair(P), tarvic::exception::TarvicException);
	}
	// a record larger than the overflow buffer
	std::vector<BamAlignment> input2;
	input2.push_back(makeRead("r", 0x1 | 0x40, 1, std::string(100, 'A')));
	input2.push_back(makeRead("r", 0x1 | 0x40, 2, std::string(100, 'A'))); // displaces the first
	{
		VectorDecoder reader(input2);
		CircularHashCollatingBamDecoder C(reader, dir("b"), 0, 4, 64);
		std::pair<BamAlignment const *, BamAlignment const *> P;
		try
		{
			C.tryPair(P);
			FAIL();
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			std::string const what = ex.what();
			EXPECT_EQ(what.rfind("tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::needFlush(): buffer is too small for single alignment: an alignment of ", 0), 0u) << what;
			EXPECT_NE(what.find("the list (collistsize) holds 64 bytes.\n"), std::string::npos) << what;
		}
	}
}

// with rank tags, every record handed out carries its input rank, each rank once, also when
// the hash refused records and they were stored again after a flush
TEST(CircularHashCollatingBamDecoder, RankTagsStayConsecutive)
{
	std::mt19937 rng(77);
	ScratchDir dir;
	RandomInput const R = makeInput(rng, 500, 0);
	VectorDecoder reader(R.records, true);
	CircularHashCollatingBamDecoder C(reader, dir("tmp"), excludeMask, 2, 3000);
	std::vector<int64_t> ranks;
	std::pair<BamAlignment const *, BamAlignment const *> P;
	while (C.tryPair(P))
		for (BamAlignment const * A : {P.first, P.second})
			if (A)
			{
				ranks.push_back(A->getRank());
				// the tag holds the record's own input position
				ASSERT_EQ(recordId(*A), recordId(R.records.at(A->getRank())));
			}
	std::sort(ranks.begin(), ranks.end());
	EXPECT_TRUE(std::adjacent_find(ranks.begin(), ranks.end()) == ranks.end());
	EXPECT_EQ(C.getRank(), R.records.size());
	EXPECT_GT(C.getNumRuns(), 1u);
}

namespace
{
	// the output in order with the rank tag of every record handed out
	std::vector<std::string> collateWithRanks(CircularHashCollatingBamDecoder & C)
	{
		std::vector<std::string> items;
		std::pair<BamAlignment const *, BamAlignment const *> P;
		while (C.tryPair(P))
		{
			std::string item;
			for (BamAlignment const * A : {P.first, P.second})
				item += A ? recordId(*A) + "#" + std::to_string(A->getRank()) + " " : std::string("- ");
			items.push_back(item);
		}
		return items;
	}
}

// A background reader with the callbacks and rank tags on its thread, and the name hashes and
// look-ahead it hands over, gives the very same output, ranks and callback records as the
// plain reader with the callbacks on the collator
TEST(CircularHashCollatingBamDecoder, BackgroundReaderGivesTheSameOutput)
{
	std::mt19937 rng(99);
	for (int order = 0; order < 3; ++order)
		for (uint32_t const hashbits : { 2u, 10u })
			for (uint64_t const batch : { 1u, 5u, 2048u })
			{
				ScratchDir dir;
				RandomInput const R = makeInput(rng, 1500, order);

				RecordingCallback plaincb;
				VectorDecoder plainreader(R.records, true);
				CircularHashCollatingBamDecoder plain(plainreader, dir("plain"), excludeMask, hashbits, 20000);
				plain.addInputCallback(&plaincb);
				std::vector<std::string> const want = collateWithRanks(plain);

				RecordingCallback bgcb;
				VectorDecoder inner(R.records);
				tarvic::alnio::BackgroundAlignmentDecoder bg(inner, { &bgcb }, true, batch, 3);
				CircularHashCollatingBamDecoder C(bg, dir("bg"), excludeMask, hashbits, 20000);
				std::vector<std::string> const got = collateWithRanks(C);

				ASSERT_EQ(got, want) << "order " << order << " hashbits " << hashbits << " batch " << batch;
				EXPECT_EQ(C.getRank(), R.records.size());
				EXPECT_EQ(bgcb.seen, plaincb.seen);
			}
}
