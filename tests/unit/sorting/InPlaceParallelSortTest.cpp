/*
 * Checks a parallel in-place merge sort together with its parts: the binary search that splits two
 * sorted runs for a merge, and the block swaps that rotate adjacent ranges. Whole sorts are
 * compared with std::sort for several sizes, thread counts and base sort limits. The parts are
 * checked on small inputs, where ties, empty runs and uneven splits are frequent. The last test
 * lets the comparison throw.
 */
#include <tarvic/sorting/InPlaceParallelSort.hpp>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

using tarvic::sorting::InPlaceParallelSort;
using tarvic::sorting::MergeStepBinSearchResult;

namespace
{
	typedef std::pair<uint32_t, uint32_t> KeyTag;
	struct KeyLess
	{
		// Tags are ignored here, so elements with the same key are equivalent to the sort while
		// the tests can still tell them apart.
		bool operator()(KeyTag const & a, KeyTag const & b) const { return a.first < b.first; }
	};

	std::vector<KeyTag> randomKeys(uint64_t const n, uint32_t const range, uint32_t const seed)
	{
		std::mt19937 rng(seed);
		std::vector<KeyTag> V(n);
		// The tag is the input index, which makes every element unique even if all keys are equal.
		for (uint64_t i = 0; i < n; ++i)
			V[i] = KeyTag(rng() % range, static_cast<uint32_t>(i));
		return V;
	}

	// the sorted keys must be those of std::sort and the tags a permutation of the input
	void expectSortedPermutation(std::vector<KeyTag> const & in, std::vector<KeyTag> const & out)
	{
		ASSERT_EQ(in.size(), out.size());
		std::vector<KeyTag> A = in, B = out;
		// Sorting both by key and tag removes the order among equal keys, so a lost or doubled
		// element shows up but the sort need not be stable.
		std::sort(A.begin(), A.end());
		std::sort(B.begin(), B.end());
		EXPECT_EQ(A, B);
		EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), KeyLess()));
	}
}

TEST(InPlaceParallelSort, SortsLikeStdSortForThreadCountsAndSizes)
{
	struct Case { uint64_t n; uint32_t range; uint64_t limit; };
	// The cases include empty input, fewer elements than threads (3 with 7), a single key value
	// (range 1), and limits both above and below n.
	Case const cases[] = {
		{ 0, 10, 0x80000 }, { 1, 10, 0x80000 }, { 5, 10, 0x80000 }, { 6, 3, 0x80000 },
		{ 1000, 1000000, 0x80000 }, { 1000, 1000000, 4 }, { 5000, 3, 4 }, { 5000, 1, 2 },
		{ 20011, 50, 16 }, { 20011, 1u << 30, 64 }, { 3, 100, 1 }
	};
	uint64_t const threadcounts[] = { 1, 2, 7 };
	uint32_t seed = 1;
	for (auto const & C : cases)
		for (auto const t : threadcounts)
		{
			std::vector<KeyTag> const in = randomKeys(C.n, C.range, seed++);
			std::vector<KeyTag> out = in;
			KeyLess order;
			InPlaceParallelSort::FixedSizeBaseSort base(C.limit);
			// Keeps what the sort writes to stderr out of the test log. The capture has to end
			// before the next round, as only one can be active at a time.
			testing::internal::CaptureStderr();
			InPlaceParallelSort::inplacesort2(out.begin(), out.end(), order, base, t);
			testing::internal::GetCapturedStderr();
			SCOPED_TRACE(testing::Message() << "n=" << C.n << " range=" << C.range << " limit=" << C.limit << " threads=" << t);
			expectSortedPermutation(in, out);
		}
}

TEST(InPlaceParallelSort, DefaultBaseSortOnPlainValues)
{
	std::mt19937_64 rng(7);
	std::vector<uint64_t> V(300000);
	for (auto & v : V)
		v = rng();
	std::vector<uint64_t> W = V;
	std::sort(W.begin(), W.end());
	// This overload takes the thread count before the order and picks the base sort itself.
	InPlaceParallelSort::inplacesort2(V.begin(), V.end(), 7, std::less<uint64_t>());
	EXPECT_EQ(V, W);
}

TEST(InPlaceParallelSort, SplitKeepsEqualElementsOfLeftRunFirst)
{
	// A and B both sorted; at any split every element of A equal to the split value must be
	// on the left before any equal element of B is.
	for (uint32_t seed = 0; seed < 200; ++seed)
	{
		std::mt19937 rng(seed);
		uint64_t const la = rng() % 20, lb = rng() % 20;
		std::vector<KeyTag> V;
		// Only four key values for up to 19 elements a run, so ties between the runs are common;
		// either run may also be empty.
		for (uint64_t i = 0; i < la; ++i) V.push_back(KeyTag(rng() % 4, 0));
		for (uint64_t i = 0; i < lb; ++i) V.push_back(KeyTag(rng() % 4, 1));
		std::sort(V.begin(), V.begin() + la);
		std::sort(V.begin() + la, V.end());
		KeyLess order;
		MergeStepBinSearchResult const R = MergeStepBinSearchResult::mergestepbinsearch(V.begin(), V.begin() + la, V.begin() + la, V.end(), order, 1, 2);
		SCOPED_TRACE(testing::Message() << "seed=" << seed << " " << R);
		ASSERT_EQ(R.l0 + R.l1, la);
		ASSERT_EQ(R.r0 + R.r1, lb);
		// The error is signed: negative when the left side holds fewer elements than the requested
		// half, which is why the counts are cast first.
		EXPECT_EQ(static_cast<int64_t>(R.l0 + R.r0) - static_cast<int64_t>((la + lb) / 2), R.error);
		// left parts never exceed right parts
		for (uint64_t i = 0; i < R.l0 + 0; ++i)
			for (uint64_t j = R.r0; j < lb; ++j)
				EXPECT_FALSE(order(V[la + j], V[i]));
		for (uint64_t j = 0; j < R.r0; ++j)
			for (uint64_t i = R.l0; i < la; ++i)
				EXPECT_FALSE(order(V[i], V[la + j]));
		// an element of A equal to one of B on the left is itself on the left
		for (uint64_t j = 0; j < R.r0; ++j)
			for (uint64_t i = R.l0; i < la; ++i)
				EXPECT_NE(V[i].first, V[la + j].first);
	}
}

TEST(InPlaceParallelSort, SplitExactOrUneven)
{
	struct Case { std::vector<uint32_t> a, b; uint64_t l0, r0; int64_t error; };
	// In the first case the half is 4 elements, 1 2 from each run's front: 1, 3 and 2, 4. In the
	// second all are equal, so the left run supplies all 3. In the third the half is 4 but the
	// split stops at 2 + 0, an error of -2.
	Case const cases[] = {
		{ { 1, 3, 5, 7 }, { 2, 4, 6, 8 }, 2, 2, 0 },
		{ { 5, 5, 5 }, { 5, 5, 5 }, 3, 0, 0 },
		// A entirely below B: from the side of A the middle is out of reach
		{ { 1, 2, 3 }, { 4, 5, 6, 7, 8 }, 2, 0, -2 },
	};
	for (auto const & C : cases)
	{
		std::vector<KeyTag> V;
		for (auto v : C.a) V.push_back(KeyTag(v, 0));
		for (auto v : C.b) V.push_back(KeyTag(v, 1));
		uint64_t const la = C.a.size();
		KeyLess order;
		MergeStepBinSearchResult const R = MergeStepBinSearchResult::mergestepbinsearch(V.begin(), V.begin() + la, V.begin() + la, V.end(), order, 1, 2);
		EXPECT_EQ(R.l0, C.l0) << R;
		EXPECT_EQ(R.r0, C.r0) << R;
		EXPECT_EQ(R.error, C.error) << R;
		MergeStepBinSearchResult const S = R.sideswap();
		EXPECT_EQ(S.l0, R.r0);
		EXPECT_EQ(S.r1, R.l1);
	}
}

TEST(InPlaceParallelSort, BlockSwapsRotate)
{
	for (uint64_t la = 0; la < 9; ++la)
		for (uint64_t lb = 0; lb < 9; ++lb)
			for (uint64_t t : { 1, 3 })
			{
				std::vector<int> V(la + lb), W(la + lb), X;
				for (uint64_t i = 0; i < V.size(); ++i) V[i] = static_cast<int>(i);
				X = V;
				std::rotate(X.begin(), X.begin() + la, X.end());
				// W must be copied before the serial swap changes V. With la = 2 and lb = 3 both
				// swaps turn 0 1 2 3 4 into 2 3 4 0 1.
				W = V;
				InPlaceParallelSort::serialblockswap(V.begin(), la, lb);
				EXPECT_EQ(V, X) << la << " " << lb;
				InPlaceParallelSort::parallelblockswap(W.begin(), W.begin() + la, W.end(), t);
				EXPECT_EQ(W, X) << la << " " << lb;
			}
}

TEST(InPlaceParallelSort, ExceptionOfTheOrderReachesTheCaller)
{
	std::vector<int> V(1000);
	for (int i = 0; i < 1000; ++i) V[i] = 1000 - i;
	// The value 500 occurs once, so the sort fails at whichever comparison first meets it,
	// possibly on a worker thread.
	auto order = [](int a, int b) -> bool { if (a == 500 || b == 500) throw std::runtime_error("bad"); return a < b; };
	EXPECT_THROW(InPlaceParallelSort::inplacesort2(V.begin(), V.end(), 4, order), std::runtime_error);
	// After the failed sort the range must still hold each of 1 to 1000 once, in whatever order it
	// was left.
	std::sort(V.begin(), V.end());
	for (int i = 0; i < 1000; ++i) EXPECT_EQ(V[i], i + 1);
}
