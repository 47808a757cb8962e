/*
 * Checks the name order of alignment records through each way of calling the comparator: on record
 * pointers, on offsets into a buffer of length-prefixed entries, and through the heap adapter that
 * a priority queue uses. Names are compared by numeric value first, and flags break ties between
 * equal names. Records are built in memory by makeRead, so no files are involved.
 */
#include "CollationTestSupport.hpp"

#include <tarvic/alnio/BamAlignmentHeapComparator.hpp>
#include <tarvic/alnio/BamAlignmentNameComparator.hpp>

#include <gtest/gtest.h>
#include <queue>
#include <vector>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::BamAlignmentNameComparator;
using namespace orvanetest;

namespace
{
	// Reduces a comparison result to -1, 0 or 1, because the tests rely on its sign and not on its
	// size.
	int sgn(int v) { return (v > 0) - (v < 0); }

	int cmp(BamAlignment const & a, BamAlignment const & b)
	{
		return sgn(BamAlignmentNameComparator::compareInt(a.D(), a.recordLength, b.D(), b.recordLength));
	}
}

TEST(BamAlignmentNameComparator, OrderTable)
{
	struct Case { char const * na; uint32_t fa; char const * nb; uint32_t fb; int expect; };
	// In the last row both names have the numeric value 1, but they must not compare as equal: r01
	// goes before r1.
	Case const cases[] = {
		{"r2", 0x41, "r10", 0x41, -1},          // names by numeric value first
		{"r10", 0x81, "r2", 0x41, 1},
		{"r1", 0xC1, "r1", 0x41, -1},           // pair class: both flags, read 1, read 2, neither
		{"r1", 0x41, "r1", 0x81, -1},
		{"r1", 0x81, "r1", 0x01, -1},
		{"r1", 0x41, "r1", 0x141, -1},          // then primary, secondary, supplementary, both
		{"r1", 0x141, "r1", 0x841, -1},
		{"r1", 0x841, "r1", 0x941, -1},
		{"r1", 0x41 | 0x10, "r1", 0x41 | 0x20, 0}, // other flags do not count
		{"r1", 0x41, "r01", 0x41, 1},
	};
	for (auto const & c : cases)
	{
		BamAlignment const a = makeRead(c.na, c.fa, 1);
		BamAlignment const b = makeRead(c.nb, c.fb, 2);
		EXPECT_EQ(cmp(a, b), c.expect) << c.na << " " << c.fa << " / " << c.nb << " " << c.fb;
		// Swapping the arguments must flip the sign, which a sort needs for a consistent order;
		// the row expecting 0 stays 0.
		EXPECT_EQ(cmp(b, a), -c.expect);
		// The lengths are passed as 0 here, so the order must come from the record bytes alone. An
		// equal pair has to give false, as a strict ordering requires.
		EXPECT_EQ(BamAlignmentNameComparator::compare(a.D(), 0, b.D(), 0), c.expect < 0);
	}
	// 2304 is 0x900, the secondary bit 0x100 plus the supplementary bit 0x800.
	EXPECT_EQ(BamAlignmentNameComparator::getSecSupFlags(), 2304u);
	BamAlignment const a = makeRead("r1", 0x41, 1), b = makeRead("r1", 0x81, 1);
	// Read 1 and read 2 of one name differ in the full order but are equal when just the name
	// counts.
	EXPECT_EQ(BamAlignmentNameComparator::compareIntNameOnly(a.D(), 0, b.D(), 0), 0);
}

TEST(BamAlignmentNameComparator, OffsetFormsReadBufferEntries)
{
	// two entries: 4-byte length, then the record
	BamAlignment const a = makeRead("q20", 0x41, 1), b = makeRead("q3", 0x81, 1);
	std::vector<uint8_t> buf;
	for (BamAlignment const * p : {&a, &b})
	{
		for (int i = 0; i < 4; ++i)
			buf.push_back(static_cast<uint8_t>(p->recordLength >> (8 * i)));
		buf.insert(buf.end(), p->D(), p->D() + p->recordLength);
	}
	// The comparator works on the buffer's address, so it is built after the last insert; growing
	// the vector later could move the bytes.
	BamAlignmentNameComparator const C(buf.data());
	// Offsets point at an entry's length field, not at the record, so the second entry starts 4
	// bytes plus one record after the first.
	uint64_t const oa = 0, ob = 4 + a.recordLength;
	EXPECT_TRUE(C(ob, oa));
	EXPECT_FALSE(C(oa, ob));
	EXPECT_GT(C.compareIntNameOnly(oa, ob), 0);
	EXPECT_EQ(C.compareIntNameOnly(oa, oa), 0);
}

TEST(BamAlignmentHeapComparator, PriorityQueueYieldsSmallestFirst)
{
	std::vector<BamAlignment> V;
	for (char const * n : {"x9", "x100", "x10", "x1"})
		V.push_back(makeRead(n, 0x41, 1));
	BamAlignmentNameComparator const C;
	// std::priority_queue puts the largest element on top, so the adapter has to reverse the name
	// order to bring the smallest name there. The queue holds indices into V, which must therefore
	// stay unchanged while the queue is in use.
	tarvic::alnio::BamAlignmentHeapComparator<BamAlignmentNameComparator> const H(C, V.data());
	std::priority_queue<uint64_t, std::vector<uint64_t>, decltype(H)> Q(H);
	for (uint64_t i = 0; i < V.size(); ++i)
		Q.push(i);
	std::vector<std::string> got;
	while (!Q.empty())
	{
		got.push_back(V[Q.top()].getName());
		Q.pop();
	}
	EXPECT_EQ(got, (std::vector<std::string>{"x1", "x9", "x10", "x100"}));
}
