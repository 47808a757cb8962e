#include <tarvic/util/Histogram.hpp>
#include <gtest/gtest.h>

#include <vector>

using tarvic::util::Histogram;

TEST(Histogram, CountsDirectAndMappedValuesAndMerges)
{
	typedef std::map<uint64_t, uint64_t> map_type;
	Histogram H(4);
	for (uint64_t v : std::vector<uint64_t>{ 0, 3, 3, 4, 1000, 1000, 1000, ~uint64_t(0) })
		H(v);
	map_type const expected = { {0, 1}, {3, 2}, {4, 1}, {1000, 3}, {~uint64_t(0), 1} };
	EXPECT_EQ(H.get(), expected);

	// merging histograms with different direct cell counts: a value counts once, wherever kept
	Histogram O(1024);
	O(3);
	O(1000);
	O(7);
	Histogram M(H);
	M.merge(O);
	EXPECT_EQ(M.get(), (map_type{ {0, 1}, {3, 3}, {4, 1}, {7, 1}, {1000, 4}, {~uint64_t(0), 1} }));
	O.merge(H);
	EXPECT_EQ(O.get(), M.get());
	// the copy was independent
	EXPECT_EQ(H.get(), expected);
	Histogram A;
	A = M;
	A(0);
	EXPECT_EQ(A.get().at(0), 2u);
	EXPECT_EQ(M.get().at(0), 1u);
	EXPECT_TRUE(Histogram(8).get().empty());
}
