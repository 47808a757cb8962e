/*
 * Checks bit access on 64-bit words in which bit 0 is the highest bit of the first word, and then
 * population count and byte reversal. Several access functions write the same random sequence into
 * separate arrays, which must end up identical and readable through every form.
 */
#include <tarvic/bitio/BitVectorTemplate.hpp>
#include <tarvic/bitio/BitVectorTypeBase.hpp>
#include <tarvic/bitio/getBit.hpp>
#include <tarvic/bitio/putBit.hpp>
#include <tarvic/rank/BSwapBase.hpp>
#include <tarvic/rank/PopCnt8.hpp>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tarvic::bitio;

TEST(BitVector, MostSignificantBitFirst)
{
	struct { uint64_t bit; uint64_t word0; uint64_t word1; } const cases[] = {
		{0, 0x8000000000000000ull, 0},
		{1, 0x4000000000000000ull, 0},
		{63, 1, 0},
		{64, 0, 0x8000000000000000ull},
		{127, 0, 1},
	};
	for (auto const & c : cases)
	{
		BitVectorTemplate<uint64_t> B(128);
		EXPECT_EQ(B.wordCount(), 2u);
		B.set(c.bit, true);
		EXPECT_EQ(B.getWords()[0], c.word0) << c.bit;
		EXPECT_EQ(B.getWords()[1], c.word1) << c.bit;
		// All 128 positions are read, so a write that also touched a neighbour would show.
		for (uint64_t i = 0; i < 128; ++i)
			ASSERT_EQ(B[i], i == c.bit) << c.bit << " " << i;
		B.set(c.bit, false);
		EXPECT_EQ(B.getWords()[0] | B.getWords()[1], 0u);
	}
	// 100 bits need 2 words, and the second argument adds 2 more.
	EXPECT_EQ(BitVectorTemplate<uint64_t>(100, 2).wordCount(), 4u);
	EXPECT_EQ(BitVectorTemplate<uint64_t>(0).wordCount(), 0u);
	// The size is the requested number of bits, not rounded up to the 128 that the words can hold.
	EXPECT_EQ(BitVectorTemplate<uint64_t>(100).size(), 100u);
}

TEST(BitVector, AllAccessFormsAgree)
{
	std::mt19937_64 rng(3);
	std::vector<uint64_t> A(4, 0), B(4, 0), C(4, 0);
	std::vector<bool> ref(256, false);
	for (int r = 0; r < 2000; ++r)
	{
		// With 2000 writes to 256 positions, bits are set and cleared repeatedly, so clearing is
		// tested too.
		uint64_t const i = rng() % 256;
		bool const b = rng() & 1;
		putBit(A.data(), i, b);
		putBit8(B.data(), i, b);
		BitVectorTypeBase::set(C.data(), i, b);
		ref[i] = b;
	}
	EXPECT_EQ(A, B);
	EXPECT_EQ(A, C);
	for (uint64_t i = 0; i < 256; ++i)
	{
		EXPECT_EQ(getBit(A.data(), i), ref[i]);
		EXPECT_EQ(getBit8(A.data(), i), ref[i]);
		EXPECT_EQ(BitVectorTypeBase::get(A.data(), i), ref[i]);
	}
}

TEST(BitVector, PopCountAndByteSwap)
{
	using tarvic::rank::BSwapBase;
	using tarvic::rank::PopCnt8;
	EXPECT_EQ(PopCnt8::popcnt8(0), 0u);
	EXPECT_EQ(PopCnt8::popcnt8(~uint64_t(0)), 64u);
	EXPECT_EQ(PopCnt8::popcnt8(0x8000000000000001ull), 2u);
	EXPECT_EQ(BSwapBase::bswap8(0x0102030405060708ull), 0x0807060504030201ull);
	EXPECT_EQ(BSwapBase::bswap8(0xff), 0xff00000000000000ull);
}
