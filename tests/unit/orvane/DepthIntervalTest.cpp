/*
 * Tests depth records, each a half-open run of positions on one reference with a depth, from their
 * 32-byte image up to merging and sorting whole files. Records are written to scratch files and
 * read back through a peeker; a getter expands the records of one reference into single positions,
 * and the merge does so for several files at once. Getters on the same peeker depend on order: one
 * must be drained before the next reference can be read. Damaged or unsorted files have to end in
 * an exception that names the file.
 */
#include <orvane/DepthInterval.hpp>
#include <orvane/DepthIntervalGetter.hpp>
#include <orvane/DepthIntervalGetterMerge.hpp>
#include <orvane/DepthIntervalRefGetter.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/sorting/SerialisingSortingBufferedOutputFile.hpp>

#include <ExceptionMessage.hpp>
#include <ScratchDirectory.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using orvane::DepthInterval;
using orvane::DepthIntervalDepthOrder;
typedef tarvic::aio::SerialisedPeeker<DepthInterval> Peeker;

namespace
{
	// The tail is appended as raw bytes, which lets a test end the file inside a record.
	void writeFile(std::string const & name, std::vector<DepthInterval> const & V, std::string const & tail = std::string())
	{
		std::ofstream out(name, std::ios::binary);
		for (auto const & D : V)
			D.serialise(out);
		out << tail;
	}

	std::vector<DepthInterval> readFile(std::string const & name)
	{
		Peeker P(name);
		std::vector<DepthInterval> V;
		DepthInterval D;
		while (P.getNext(D))
			V.push_back(D);
		return V;
	}

	std::string bytesOf(DepthInterval const & D)
	{
		std::ostringstream out;
		D.serialise(out);
		return out.str();
	}

	// (depth, position) pairs of one getter until it returns false
	std::vector<std::pair<uint64_t, uint64_t>> drain(orvane::DepthIntervalGetter & G)
	{
		std::vector<std::pair<uint64_t, uint64_t>> V;
		uint64_t depth, pos;
		while (G.getNext(depth, pos))
			V.emplace_back(depth, pos);
		return V;
	}

	// the lines covercombine would print, for all positions: refid, position, then (file, depth)...
	std::vector<std::string> mergeAll(std::vector<std::string> const & files)
	{
		orvane::DepthIntervalGetterMerge M(files);
		tarvic::autoarray::AutoArray<orvane::DepthIntervalGetterMerge::entry_type> list;
		std::vector<std::string> lines;
		uint64_t refid, pos;
		// A count of 0 ends the merge. Only the first n entries of list belong to the current
		// position, so the loop below must not go by the size of the array.
		for (uint64_t n; (n = M.getNext(refid, pos, list));)
		{
			std::ostringstream ostr;
			ostr << refid << ' ' << pos;
			for (uint64_t i = 0; i < n; ++i)
				ostr << " (" << list[i].first << "," << list[i].second << ")";
			lines.push_back(ostr.str());
		}
		return lines;
	}
}

TEST(DepthInterval, BinaryImageIsLittleEndianAndRoundTrips)
{
	// Each field shows something of its own: the first the byte order, the third a value with all
	// bits set, and 300 = 0x12C a value of two bytes, stored as 2C 01.
	DepthInterval const D(0x0102030405060708ull, 1, 0xFFFFFFFFFFFFFFFFull, 300);
	std::string const b = bytesOf(D);
	ASSERT_EQ(b.size(), 32u);
	EXPECT_EQ(b.substr(0, 8), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
	// The length is passed because the literal contains zero bytes, at which a string built from
	// the pointer alone would end.
	EXPECT_EQ(b.substr(8, 8), std::string("\x01\0\0\0\0\0\0\0", 8));
	EXPECT_EQ(b.substr(16, 8), std::string(8, '\xFF'));
	EXPECT_EQ(b.substr(24, 8), std::string("\x2C\x01\0\0\0\0\0\0", 8));

	std::istringstream in(b);
	DepthInterval E;
	E.deserialise(in);
	EXPECT_TRUE(in);
	EXPECT_EQ(E, D);

	DepthInterval const Z;
	EXPECT_EQ(std::tie(Z.refid, Z.from, Z.to, Z.depth), std::make_tuple(0ull, 0ull, 0ull, 0ull));
}

TEST(DepthInterval, TextForms)
{
	DepthInterval const D(1, 100, 250, 17);
	std::ostringstream ostr;
	ostr << D;
	EXPECT_EQ(ostr.str(), "1\t100\t250\t17");
	// Reference ids count the @SQ lines from 0, so id 1 is chrB.
	tarvic::alnio::BamHeader const H(std::string("@HD\tVN:1.6\n@SQ\tSN:chrA\tLN:1000\n@SQ\tSN:chrB\tLN:500\n"));
	EXPECT_EQ(D.print(H), "1\tchrB\t100\t250\t17");
}

TEST(DepthInterval, PositionAndDepthOrders)
{
	// Reference comes first, then start, then the end in descending order: c starts at 9, a and b
	// at 10 with a reaching further, and d lies on the next reference.
	DepthInterval const a(0, 10, 20, 5), b(0, 10, 15, 1), c(0, 9, 50, 9), d(1, 0, 1, 0);
	// the longer of two runs starting together comes first; depth plays no part
	EXPECT_TRUE(a < b);
	EXPECT_FALSE(b < a);
	EXPECT_TRUE(c < a && c < b);
	EXPECT_TRUE(a < d && b < d && c < d);
	// Neither is less than the other although the depths are 5 and 0, so this order treats them as
	// equivalent.
	EXPECT_FALSE(a < DepthInterval(0, 10, 20, 0));
	EXPECT_FALSE(DepthInterval(0, 10, 20, 0) < a);

	DepthIntervalDepthOrder const order;
	// Smaller depth goes first and outweighs the reference: depth 1 on reference 5 comes before
	// depth 2 on reference 0.
	EXPECT_TRUE(order(DepthInterval(5, 0, 10, 1), DepthInterval(0, 0, 10, 2)));
	EXPECT_FALSE(order(DepthInterval(0, 0, 10, 2), DepthInterval(5, 0, 10, 1)));
	EXPECT_FALSE(order(a, a));

	// the in-place form agrees with the record form on every pair
	std::vector<DepthInterval> const V{a, b, c, d, DepthInterval(5, 0, 10, 1), DepthInterval(0, 0, 10, 2),
		DepthInterval(0, 0, 10, 1ull << 40), DepthInterval(1ull << 40, 0, 10, 1), DepthInterval(0, 1ull << 33, 10, 1)};
	// The values beyond 32 bits matter for the in-place form: in little-endian images the high
	// bytes come last, so comparing the bytes from front to back would give a wrong order.
	for (auto const & x : V)
		for (auto const & y : V)
		{
			std::string const bx = bytesOf(x), by = bytesOf(y);
			EXPECT_EQ(order(bx.data(), bx.data() + 32, by.data(), by.data() + 32), order(x, y)) << x << " vs " << y;
		}
}

TEST(DepthInterval, PeekerLookAheadAndEmptyFile)
{
	orvanetest::ScratchDirectory dir("depthinterval");
	writeFile(dir("two"), {DepthInterval(0, 0, 3, 2), DepthInterval(0, 3, 5, 0)});
	Peeker P(dir("two"));
	DepthInterval A, B, C, E;
	// Peeking does not consume: both peeks and the following getNext deliver the first record, and
	// only the next getNext moves on to the second.
	EXPECT_TRUE(P.peekNext(A));
	EXPECT_TRUE(P.peekNext(B));
	EXPECT_TRUE(P.getNext(C));
	EXPECT_EQ(A, DepthInterval(0, 0, 3, 2));
	EXPECT_EQ(B, A);
	EXPECT_EQ(C, A);
	EXPECT_TRUE(P.getNext(E));
	EXPECT_EQ(E, DepthInterval(0, 3, 5, 0));
	EXPECT_FALSE(P.peekNext(E));
	EXPECT_FALSE(P.getNext(E));

	writeFile(dir("empty"), {});
	Peeker Q(dir("empty"));
	EXPECT_FALSE(Q.peekNext(E));
	EXPECT_FALSE(Q.getNext(E));
	// A getter takes its reference from the next record, so it cannot be constructed when there is
	// none.
	EXPECT_NE(orvanetest::thrownMessage([&] { orvane::DepthIntervalGetter G(Q); }, "none"), "none");

	EXPECT_THROW(Peeker(dir("missing")), tarvic::exception::TarvicException);
}

TEST(DepthInterval, TrailingPartialRecordIsAnError)
{
	orvanetest::ScratchDirectory dir("depthinterval");
	// 1000 records span several of the peeker's read blocks; every whole record comes first
	for (uint64_t records : {1, 1000})
	{
		std::vector<DepthInterval> V;
		for (uint64_t i = 0; i < records; ++i)
			V.push_back(DepthInterval(0, i, i + 1, i % 7));
		writeFile(dir("whole"), V);
		EXPECT_EQ(readFile(dir("whole")), V) << records << " records";
		// The shortest and the longest tail that still fall short of a record of 32 bytes.
		for (uint64_t extra : {1, 31})
		{
			SCOPED_TRACE(std::to_string(records) + " records, " + std::to_string(extra) + " bytes more");
			std::string const name = dir("cut" + std::to_string(records) + "_" + std::to_string(extra));
			writeFile(name, V, std::string(extra, '\x01'));
			Peeker P(name);
			DepthInterval D;
			for (uint64_t i = 0; i < records; ++i)
			{
				ASSERT_TRUE(P.getNext(D));
				ASSERT_EQ(D, V[i]);
			}
			// Looking ahead is enough to meet the partial record; it must not be reported as a
			// plain end of the file.
			std::string const msg = orvanetest::thrownMessage([&] { P.peekNext(D); }, "none");
			EXPECT_NE(msg.find(name), std::string::npos) << msg;
			EXPECT_NE(msg.find("ends inside a record"), std::string::npos) << msg;
		}
	}
}

TEST(DepthInterval, GetterWalksOneReferenceAtATime)
{
	orvanetest::ScratchDirectory dir("depthinterval");
	// The run from 5 to 5 is empty and adds no position, so reference 0 ends at position 4.
	writeFile(dir("f"), {DepthInterval(0, 0, 3, 2), DepthInterval(0, 3, 5, 0), DepthInterval(0, 5, 5, 9), DepthInterval(1, 0, 2, 7)});
	Peeker P(dir("f"));
	orvane::DepthIntervalGetter G0(P);
	EXPECT_EQ(G0.refid, 0u);
	std::vector<std::pair<uint64_t, uint64_t>> const want0{{2, 0}, {2, 1}, {2, 2}, {0, 3}, {0, 4}};
	EXPECT_EQ(drain(G0), want0);
	uint64_t d, p;
	// A drained getter keeps returning false and leaves the record of reference 1 in the peeker,
	// where G1 finds it.
	EXPECT_FALSE(G0.getNext(d, p));
	orvane::DepthIntervalGetter G1(P);
	EXPECT_EQ(G1.refid, 1u);
	std::vector<std::pair<uint64_t, uint64_t>> const want1{{7, 0}, {7, 1}};
	EXPECT_EQ(drain(G1), want1);
	DepthInterval D;
	EXPECT_FALSE(P.peekNext(D));
}

TEST(DepthInterval, MergeCases)
{
	orvanetest::ScratchDirectory dir("depthinterval");
	struct Case
	{
		char const * name;
		std::vector<std::vector<DepthInterval>> files;
		std::vector<std::string> want;
	};
	// A wanted line holds the reference, the position and one (file, depth) pair for each file
	// covering it. Files without cover are left out, so "0 0 (1,4)" means that only the second
	// file has position 0; a position covered by none gets no line.
	std::vector<Case> const cases{
		{"no files", {}, {}},
		{"one record", {{DepthInterval(0, 10, 13, 5)}}, {"0 10 (0,5)", "0 11 (0,5)", "0 12 (0,5)"}},
		{"both cover position 0", {{DepthInterval(0, 0, 1, 3)}, {DepthInterval(0, 0, 1, 7)}}, {"0 0 (0,3) (1,7)"}},
		{"only the second covers the first position",
			{{DepthInterval(0, 2, 3, 1)}, {DepthInterval(0, 0, 2, 4), DepthInterval(0, 2, 3, 6)}},
			{"0 0 (1,4)", "0 1 (1,4)", "0 2 (0,1) (1,6)"}},
		{"empty records and an empty file", {{DepthInterval(0, 1, 1, 8), DepthInterval(0, 1, 2, 2)}, {}, {DepthInterval(0, 0, 0, 1)}},
			{"0 1 (0,2)"}},
		{"references in turn", {{DepthInterval(0, 0, 1, 1), DepthInterval(2, 0, 1, 3)}, {DepthInterval(1, 5, 6, 2), DepthInterval(2, 0, 1, 4)}},
			{"0 0 (0,1)", "1 5 (1,2)", "2 0 (0,3) (1,4)"}},
		{"gaps between runs are allowed", {{DepthInterval(0, 0, 1, 1), DepthInterval(0, 3, 4, 2)}}, {"0 0 (0,1)", "0 3 (0,2)"}},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<std::string> names;
		for (uint64_t i = 0; i < c.files.size(); ++i)
		{
			// The names are used again in the next case, where writeFile replaces the old content.
			names.push_back(dir(std::string("m") + std::to_string(i)));
			writeFile(names.back(), c.files[i]);
		}
		EXPECT_EQ(mergeAll(names), c.want);
	}
}

TEST(DepthInterval, RefGetterRefusesRecordsOutOfOrder)
{
	orvanetest::ScratchDirectory dir("depthinterval");
	struct Case
	{
		char const * name;
		std::vector<DepthInterval> records;
		char const * record; // the record named in the message
	};
	// Records are numbered from 1 and empty ones count. In the last case the empty record at 3 is
	// passed over, and 4 is then compared with 10, the end of the first run, not with 3; so record
	// 3 is the one named.
	std::vector<Case> const cases{
		{"position goes back", {DepthInterval(0, 5, 10, 1), DepthInterval(0, 0, 5, 2)}, "record 2 (0\t0\t5\t2)"},
		{"runs overlap", {DepthInterval(0, 0, 10, 1), DepthInterval(0, 9, 12, 2)}, "record 2 (0\t9\t12\t2)"},
		{"reference goes back", {DepthInterval(1, 0, 10, 1), DepthInterval(0, 20, 30, 2)}, "record 2 (0\t20\t30\t2)"},
		{"after an empty record", {DepthInterval(0, 0, 10, 1), DepthInterval(0, 3, 3, 0), DepthInterval(0, 4, 5, 2)}, "record 3 (0\t4\t5\t2)"},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string const name = dir("unsorted");
		writeFile(name, c.records);
		std::string const msg = orvanetest::thrownMessage([&] { mergeAll({name}); }, "none");
		EXPECT_NE(msg.find(name), std::string::npos) << msg;
		EXPECT_NE(msg.find(c.record), std::string::npos) << msg;
	}
}

TEST(DepthInterval, ExternalSortByDepthInPlace)
{
	orvanetest::ScratchDirectory dir("depthinterval");
	// The fixed seed gives the same records on each run.
	std::mt19937_64 rng(5);
	std::vector<DepthInterval> V;
	// Starts and ends are drawn independently, so a run may end before it starts; sorting only
	// compares the fields. With 20 depths for 5000 records there are many ties, which the other
	// fields must settle.
	for (uint64_t i = 0; i < 5000; ++i)
		V.emplace_back(rng() % 3, rng() % 1000, rng() % 1000, rng() % 20);
	std::string const name = dir("bydepth");
	writeFile(name, V);
	// small runs force a merge of many runs in several passes
	tarvic::sorting::SerialisingSortingBufferedOutputFile<DepthInterval, DepthIntervalDepthOrder>::sort(name, 97, 16, 4);
	std::vector<DepthInterval> const got = readFile(name);
	std::vector<DepthInterval> want = V;
	std::stable_sort(want.begin(), want.end(), DepthIntervalDepthOrder());
	ASSERT_EQ(got.size(), want.size());
	// records equivalent in the order are equal, so the sorted sequence is unique
	EXPECT_TRUE(got == want);
	// The sorted data replaces the file under its own name, and no temporary file may remain
	// beside it.
	EXPECT_EQ(dir.files(), std::vector<std::string>{"bydepth"});

	// a cut file is refused and left as it was
	std::string const cut = dir("cut");
	// One whole record and three bytes, so the size is no multiple of 32.
	writeFile(cut, {DepthInterval(0, 0, 1, 1)}, "xyz");
	EXPECT_THROW((tarvic::sorting::SerialisingSortingBufferedOutputFile<DepthInterval, DepthIntervalDepthOrder>::sort(cut, 1024)),
		tarvic::exception::TarvicException);
	std::vector<std::string> files = dir.files();
	// Sorted so that the comparison does not depend on the order in which files() lists the names;
	// the refused sort must leave no temporary file either.
	std::sort(files.begin(), files.end());
	EXPECT_EQ(files, (std::vector<std::string>{"bydepth", "cut"}));
}
