/*
 * Checks how texts such as chr2:100-200 are split into a name, a start and an end, which texts are
 * refused and with what message, and how two ranges are cut down to their common part. Each test
 * runs a table of cases through the library and names the current case in a trace. A missing start
 * is held as 0 and a missing end as -1.
 */
#include <tarvic/alnio/CramRange.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CramRange, ParsesRangeTexts)
{
	struct Case
	{
		std::string text;
		std::string name;
		int64_t start;
		int64_t end;
	};
	// The name may hold colons itself: HLA:A:1-2 is cut at its last colon.
	std::vector<Case> const cases{
		{"chr2", "chr2", 0, -1},
		{"chr2:100", "chr2", 100, -1},
		{"chr2:100-200", "chr2", 100, 200},
		{"chr2:", "chr2", 0, -1},
		{"chr2:-5", "chr2", 0, 5},
		{"HLA:A:1-2", "HLA:A", 1, 2},
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.text);
		tarvic::alnio::CramRange const R(c.text);
		EXPECT_EQ(R.rname, c.name);
		EXPECT_EQ(R.rangestart, c.start);
		EXPECT_EQ(R.rangeend, c.end);
	}

	struct Bad
	{
		std::string text;
		std::string why;
	};
	// The first minus separates the points, so 1-5-6 leaves 5-6 as a bad end. Twenty nines do not
	// fit into 64 bits and count as no number.
	for (Bad const & b : std::vector<Bad>{
		{"chr2:1x", "(part after colon contains no minus and is not a number)"},
		{"chr2:a-5", "(start point is not a number)"},
		{"chr2:1-5-6", "(end point is not a number)"},
		{"chr2:99999999999999999999", "(part after colon contains no minus and is not a number)"}})
	{
		SCOPED_TRACE(b.text);
		try
		{
			tarvic::alnio::CramRange const R(b.text);
			ADD_FAILURE() << "accepted";
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			EXPECT_NE(std::string(ex.what()).find("CramRange(): cannot parse CRAM input range " + b.text + " " + b.why), std::string::npos) << ex.what();
		}
	}
}

TEST(CramRange, Intersects)
{
	typedef tarvic::alnio::CramRange R;
	struct Case
	{
		R a, b;
		bool empty;
		int64_t start, end;
	};
	// The larger start and the smaller end win, and ends are inclusive: 10-20 and 20-20 share
	// position 20. Disjoint ranges yield 0 and -1, the same numbers as a range without limits, so
	// empty() has to be checked as well.
	std::vector<Case> const cases{
		{R("c", 10, 20), R("c", 15, 30), false, 15, 20},
		{R("c", 15, 30), R("c", 10, 20), false, 15, 20},
		{R("c", 10, 20), R("c", 20, 20), false, 20, 20},
		{R("c", 10, 20), R("c", 21, 30), true, 0, -1},
		{R("c", 10, 20), R("d", 10, 20), true, 0, -1},
		{R("c", 0, -1), R("c", 500, 600), false, 500, 600},
		{R("c", 700, -1), R("c", 500, 600), true, 0, -1},
		{R("c", 550, -1), R("c", 500, 600), false, 550, 600},
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
		R const I = R::intersect(c.a, c.b);
		EXPECT_EQ(I.empty(), c.empty);
		EXPECT_EQ(I.rangestart, c.start);
		EXPECT_EQ(I.rangeend, c.end);
		EXPECT_EQ(c.a.intersect(c.b).rangestart, I.rangestart);
	}
}
