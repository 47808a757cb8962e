/*
 * Tests string splitting, the ordering of key/value lists and maps, and prefix sums computed in
 * place, comparing each with literal results.
 */
#include <tarvic/util/PrefixSums.hpp>
#include <tarvic/util/StringMapCompare.hpp>
#include <tarvic/util/stringFunctions.hpp>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace tarvic::util;

TEST(StringFunctions, Tokenize)
{
	typedef std::deque<std::string> D;
	// A separator ends a token, so a trailing one adds no empty token: "a\tb\t" gives two, "\t"
	// gives one empty token. A longer separator is matched as a whole, which leaves the single
	// colon in "b:c" alone.
	struct { std::string s; std::string sep; D expect; } const cases[] = {
		{"a\tb\t", "\t", {"a", "b"}},
		{"\ta", "\t", {"", "a"}},
		{"a\t\tb", "\t", {"a", "", "b"}},
		{"", "\t", {}},
		{"\t", "\t", {""}},
		{"abc", "\t", {"abc"}},
		{"l1\nl2\n\nl4", "\n", {"l1", "l2", "", "l4"}},
		{"a::b:c::", "::", {"a", "b:c"}},
	};
	for (auto const & c : cases)
		EXPECT_EQ(stringFunctions::tokenize(c.s, c.sep), c.expect) << "'" << c.s << "'";
}

TEST(StringMapCompare, PairListsAndMaps)
{
	typedef std::vector<std::pair<std::string, std::string> > V;
	V const a1 = {{"a", "1"}};
	V const a1b2 = {{"a", "1"}, {"b", "2"}};
	V const a2 = {{"a", "2"}};
	V const b0 = {{"b", "0"}};
	// a prefix is neither less nor greater
	EXPECT_FALSE(StringMapCompare::compareSortedStringPairVectors(a1, a1b2));
	EXPECT_FALSE(StringMapCompare::compareSortedStringPairVectors(a1b2, a1));
	EXPECT_FALSE(StringMapCompare::compareSortedStringPairVectors(a1, a1));
	// first by key, then by value
	EXPECT_TRUE(StringMapCompare::compareSortedStringPairVectors(a1, a2));
	EXPECT_FALSE(StringMapCompare::compareSortedStringPairVectors(a2, a1));
	// The key decides before the value: "a" < "b", although "2" > "0".
	EXPECT_TRUE(StringMapCompare::compareSortedStringPairVectors(a2, b0));
	// The first differing pair decides, so the longer list can be the smaller one.
	EXPECT_TRUE(StringMapCompare::compareSortedStringPairVectors(a1b2, a2));

	std::unordered_map<std::string, std::string> const m1 = {{"SM", "x"}, {"ID", "rg1"}, {"LB", "lib"}};
	std::unordered_map<std::string, std::string> const m2 = {{"LB", "lib"}, {"ID", "rg1"}, {"SM", "y"}};
	// The result must not depend on the hash order of the maps. In key order ID and LB agree, and
	// SM decides with "x" < "y".
	EXPECT_TRUE(StringMapCompare::compare(m1, m2));
	EXPECT_FALSE(StringMapCompare::compare(m2, m1));
	EXPECT_FALSE(StringMapCompare::compare(m1, m1));
}

TEST(PrefixSums, ExclusiveInPlace)
{
	std::vector<uint64_t> V = {3, 1, 2};
	EXPECT_EQ(PrefixSums::prefixSums(V.begin(), V.end()), 6u);
	// Each slot receives the sum of the elements before it: 0, 3, 3 + 1. The full total 6 is
	// stored nowhere and is only returned.
	EXPECT_EQ(V, (std::vector<uint64_t>{0, 3, 4}));

	std::vector<uint64_t> E;
	EXPECT_EQ(PrefixSums::prefixSums(E.begin(), E.end()), 0u);

	// every second element
	std::vector<int> W = {5, 100, 7, 100, 1, 100};
	// With step 2 the values 5, 7, 1 become 0, 5, 12 with total 13, and the elements between stay
	// untouched.
	EXPECT_EQ(PrefixSums::prefixSums(W.data(), W.data() + W.size(), 2), 13);
	EXPECT_EQ(W, (std::vector<int>{0, 100, 5, 100, 12, 100}));
}
