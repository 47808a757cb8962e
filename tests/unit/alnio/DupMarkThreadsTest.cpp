#include <tarvic/alnio/DupMarkThreads.hpp>

#include <gtest/gtest.h>

using tarvic::alnio::DupMarkThreads;

// The second pass's writer: serial when outputthreads is 1 (a 1/1 run stays on one thread and an
// explicit outputthreads=1 is never overridden), else outputthreads plus the input workers beyond
// the two the pass keeps busy.
TEST(DupMarkThreads, SecondPassWriters)
{
	struct Case
	{
		uint64_t in, out, writers;
	};
	Case const cases[] = {
		{ 1, 1, 1 }, { 8, 1, 1 }, { 1, 8, 8 }, { 2, 2, 2 }, { 3, 2, 3 }, { 4, 4, 6 }, { 8, 8, 14 },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.in << "/" << c.out);
		DupMarkThreads const T = DupMarkThreads::fromBudget(c.in, c.out);
		EXPECT_EQ(T.secondPassWriters, c.writers);
	}
	// 1/1: no helper anywhere
	DupMarkThreads const one = DupMarkThreads::fromBudget(1, 1);
	EXPECT_EQ(one.helpers, 0u);
	EXPECT_EQ(one.collators, 0u);
	EXPECT_EQ(one.builders, 0u);
	EXPECT_FALSE(one.runs.background);
}

// The decisions' shares: the pair and fragment merges each get the same number of decoding
// workers (up to four), and with the group thread and the fragment thread they fit the budget.
TEST(DupMarkThreads, DecisionSharesFitTheBudget)
{
	struct Case
	{
		uint64_t in, out;
		unsigned int mergeWorkers;
	} const cases[] = { { 1, 1, 0 }, { 2, 2, 0 }, { 3, 3, 1 }, { 4, 4, 2 }, { 8, 8, 4 }, { 16, 16, 4 } };
	for (auto const & c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.in << "/" << c.out);
		DupMarkThreads const T = DupMarkThreads::fromBudget(c.in, c.out);
		EXPECT_EQ(T.mergeWorkers, c.mergeWorkers);
		EXPECT_LE((T.concurrentDecisions ? 1u : 0u) + (T.groupThread ? 1u : 0u) + 2 * T.mergeWorkers, T.helpers);
	}
}
