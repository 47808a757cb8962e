/*
 * Checks a growing byte buffer that tracks its used length apart from its capacity and can
 * exchange storage with an array, along with two character lookup tables.
 */
#include <tarvic/fastx/EntityBuffer.hpp>
#include <tarvic/fastx/FastATwoBitTable.hpp>
#include <tarvic/fastx/SpaceTable.hpp>
#include <gtest/gtest.h>

using tarvic::fastx::EntityBuffer;

TEST(EntityBuffer, GrowsByDoublingAndKeepsBytes)
{
	EntityBuffer<uint8_t> B;
	EXPECT_EQ(B.capacity, 0u);
	B.put(1);
	EXPECT_EQ(B.capacity, 1u);
	B.bufferPush(2);
	EXPECT_EQ(B.capacity, 2u);
	B.put(3);
	EXPECT_EQ(B.capacity, 4u);
	uint8_t const block[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
	// 13 bytes do not fit into 4, so the capacity doubles twice, to 8 and then 16.
	B.put(block, 10);
	EXPECT_EQ(B.length, 13u);
	EXPECT_EQ(B.capacity, 16u);
	std::vector<uint8_t> got(B.begin(), B.end());
	std::vector<uint8_t> want = {1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
	EXPECT_EQ(got, want);
	// A reset drops the contents but keeps the storage for reuse.
	B.reset();
	EXPECT_EQ(B.length, 0u);
	EXPECT_EQ(B.capacity, 16u);
}

TEST(EntityBuffer, TakesOverAndHandsBackStorage)
{
	tarvic::autoarray::AutoArray<uint8_t> A(4);
	A[0] = 7;
	A[1] = 8;
	// The second argument says that 2 of the 4 bytes are already in use, so the next put lands at
	// index 2.
	EntityBuffer<uint8_t> B(A, 2);
	EXPECT_EQ(A.size(), 0u);
	EXPECT_EQ(B.capacity, 4u);
	B.put(9);
	B.put(10);
	B.put(11);
	tarvic::autoarray::AutoArray<uint8_t> C;
	EXPECT_EQ(B.swapBuffer(C), 5u);
	EXPECT_EQ(B.length, 0u);
	EXPECT_EQ(B.capacity, 0u);
	// The array may be larger than the returned length, so only its first 5 bytes are meaningful.
	ASSERT_GE(C.size(), 5u);
	EXPECT_EQ(std::vector<uint8_t>(C.begin(), C.begin() + 5), (std::vector<uint8_t>{7, 8, 9, 10, 11}));
}

TEST(FastxTables, TwoBitAndSpace)
{
	tarvic::fastx::FastATwoBitTable T;
	EXPECT_EQ(T['A'], 0);
	EXPECT_EQ(T['g'], 2);
	// ACGT packs to 0*64 + 1*16 + 2*4 + 3 = 27 and the result is one more. The offset keeps an
	// empty string, 1, apart from a null pointer, 0.
	EXPECT_EQ(T("ACGT"), 28u);
	EXPECT_EQ(T(""), 1u);
	EXPECT_EQ(T(static_cast<char const *>(nullptr)), 0u);
	tarvic::fastx::SpaceTable S;
	EXPECT_TRUE(S.spaceFlags[' ']);
	EXPECT_TRUE(S.spaceFlags['\t']);
	EXPECT_FALSE(S.spaceFlags['a']);
	EXPECT_TRUE(S.nonSpaceFlags['a']);
}
