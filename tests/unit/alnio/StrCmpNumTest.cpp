#include <tarvic/alnio/StrCmpNum.hpp>

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

using tarvic::alnio::StrCmpNum;

namespace
{
	int sgn(int v) { return (v > 0) - (v < 0); }

	int cmpRange(std::string const & a, std::string const & b)
	{
		return sgn(StrCmpNum::strcmpnum(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()));
	}
}

TEST(StrCmpNum, DigitTableMarksExactlyDecimalDigits)
{
	for (unsigned int i = 0; i < 256; ++i)
		EXPECT_EQ(StrCmpNum::digit_table[i], i >= '0' && i <= '9') << i;
}

TEST(StrCmpNum, OrderTable)
{
	struct Case { char const * a; char const * b; int expect; };
	Case const cases[] = {
		{"chr2", "chr10", -1},
		{"chr1", "chr1a", -1},
		{"chr01", "chr1", -1},
		{"a", "b", -1},
		{"chr1", "chr1", 0},
		{"", "", 0},
		{"", "a", -1},
		{"read:9:5", "read:10:1", -1},
		{"read:10:1", "read:10:01", 1},
		{"x007y", "x7y", -1},
		{"x7z", "x007y", 1},
		{"10", "9a", 1},
		{"a9", "a:", -1},          // digit against a non-digit byte compares bytewise
		{"\xff", "a", 1},          // bytes are unsigned
		// digit runs longer than any machine number still compare by value
		{"r123456789012345678901234567890", "r123456789012345678901234567891", -1},
		{"r99999999999999999999", "r100000000000000000000", -1},
	};
	for (auto const & c : cases)
	{
		EXPECT_EQ(cmpRange(c.a, c.b), c.expect) << c.a << " " << c.b;
		EXPECT_EQ(cmpRange(c.b, c.a), -c.expect) << c.b << " " << c.a;
		EXPECT_EQ(sgn(StrCmpNum::strcmpnum(c.a, c.b)), c.expect) << c.a << " " << c.b;
		EXPECT_EQ(sgn(StrCmpNum::strcmpnum(reinterpret_cast<uint8_t const *>(c.a), reinterpret_cast<uint8_t const *>(c.b))), c.expect);
	}
}

TEST(StrCmpNum, RangeFormIgnoresBytesPastTheEnd)
{
	std::string const a = "chr12", b = "chr1x";
	EXPECT_EQ(StrCmpNum::strcmpnum(a.data(), a.data() + 4, b.data(), b.data() + 4), 0);
	EXPECT_LT(StrCmpNum::strcmpnum(a.data(), a.data() + 4, b.data(), b.data() + 5), 0);
}

// a sort with it must be a consistent total order: sorted output is pairwise ordered and
// equality holds only for identical strings
TEST(StrCmpNum, TotalOrderOnRandomNames)
{
	std::mt19937 rng(3);
	char const alphabet[] = "0019a:_";
	std::vector<std::string> V;
	for (unsigned int i = 0; i < 400; ++i)
	{
		std::string s;
		unsigned int const l = rng() % 7;
		for (unsigned int j = 0; j < l; ++j)
			s.push_back(alphabet[rng() % 7]);
		V.push_back(s);
	}
	std::sort(V.begin(), V.end(), [](std::string const & a, std::string const & b) { return cmpRange(a, b) < 0; });
	for (uint64_t i = 0; i < V.size(); ++i)
		for (uint64_t j = i; j < V.size(); ++j)
		{
			int const c = cmpRange(V[i], V[j]);
			ASSERT_LE(c, 0) << V[i] << " " << V[j];
			ASSERT_EQ(c == 0, V[i] == V[j]);
		}
}

// skipping the common prefix never changes the sign: names that share prefixes ending inside,
// before and after digit runs, leading zeros, one name a prefix of the other
TEST(StrCmpNum, SkipPrefixAgreesWithFullComparison)
{
	auto sign = [](int c) { return (c > 0) - (c < 0); };
	std::mt19937 rng(11);
	char const alphabet[] = "00129a:";
	std::vector<std::string> V = { "", "r1", "r10", "r01", "r9", "r1:2", "r1:10", "read10x", "read9x", "read010" };
	for (unsigned int i = 0; i < 300; ++i)
	{
		std::string s = (i % 2) ? "HWI:1:1101:" : "HWI:1:110";
		unsigned int const l = rng() % 6;
		for (unsigned int j = 0; j < l; ++j)
			s.push_back(alphabet[rng() % 7]);
		V.push_back(s);
	}
	for (std::string const & a : V)
		for (std::string const & b : V)
			ASSERT_EQ(sign(StrCmpNum::strcmpnum(a.c_str(), b.c_str())), sign(StrCmpNum::strcmpnumSkipPrefix(a.c_str(), b.c_str())))
				<< "'" << a << "' '" << b << "'";
}
