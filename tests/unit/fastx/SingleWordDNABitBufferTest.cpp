/*
 * Checks the two-bit base codes and the buffer that packs up to 32 of them into one 64-bit word.
 * The code maps are compared for all byte values, then the buffer's limits, its masked and
 * unmasked pushes, its text forms and its refusal of invalid symbols are tested.
 */
#include <tarvic/fastx/DNABaseCodes.hpp>
#include <tarvic/fastx/SingleWordDNABitBuffer.hpp>
#include <tarvic/fastx/SingleWordDNABitBufferPrinter.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

using tarvic::fastx::SingleWordDNABitBuffer;

TEST(DNABaseCodes, Maps)
{
	for (unsigned i = 0; i < 256; ++i)
	{
		char const c = static_cast<char>(i);
		std::string const up = "ACGT", low = "acgt", comp = "TGCA";
		auto const pu = up.find(c), pl = low.find(c);
		// The code is the letter's index in ACGT in either case, and 4 stands for everything else,
		// which complements to N.
		uint8_t const expected = pu != std::string::npos ? pu : (pl != std::string::npos ? pl : 4);
		EXPECT_EQ(tarvic::fastx::mapChar(c), expected) << i;
		EXPECT_EQ(tarvic::fastx::invertUnmapped(c), expected < 4 ? comp[expected] : 'N') << i;
	}
	EXPECT_EQ(std::string() + tarvic::fastx::remapChar(0) + tarvic::fastx::remapChar(1) + tarvic::fastx::remapChar(2)
		+ tarvic::fastx::remapChar(3) + tarvic::fastx::remapChar(4) + tarvic::fastx::remapChar(255), "ACGTNN");
	EXPECT_EQ(tarvic::fastx::invertUnmapped(std::string("AcgTx")), "TGCAN");
	// Unlike the line above, this also reverses: AACGn is read from its end, giving N, C, G, T, T.
	EXPECT_EQ(tarvic::fastx::reverseComplementUnmapped("AACGn"), "NCGTT");
}

TEST(SingleWordDNABitBuffer, ConstructionLimits)
{
	SingleWordDNABitBuffer const B32(32);
	// Shifting a 64-bit value by 64 is undefined in C++, so the full word is a case of its own for
	// building the mask.
	EXPECT_EQ(B32.mask, ~uint64_t(0));
	EXPECT_EQ(B32.width, 64u);
	EXPECT_EQ(B32.shift, 62u);
	SingleWordDNABitBuffer const B3(3);
	EXPECT_EQ(B3.mask, 0x3Fu);
	EXPECT_EQ(B3.shift, 4u);
	EXPECT_EQ(SingleWordDNABitBuffer::getMaxBases(), 32u);
	try
	{
		// 33 bases would need 66 bits.
		SingleWordDNABitBuffer B(33);
		ADD_FAILURE();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_EQ(std::string(ex.what()), "Cannot handle 33 > 32 bases in SingleWordDNABitBuffer.");
	}
}

TEST(SingleWordDNABitBuffer, PushAndText)
{
	SingleWordDNABitBuffer B(3);
	for (uint64_t c : {0, 1, 2, 3})
		B.pushBackMasked(c);
	// last three bases C G T
	EXPECT_EQ(B.buffer, (1u << 4) | (2u << 2) | 3u);
	EXPECT_EQ(B.toString(), "123");
	EXPECT_EQ(B.toStringDNA(), "CGT");
	std::ostringstream ostr;
	ostr << B;
	EXPECT_EQ(ostr.str(), "123");

	B.reset();
	EXPECT_EQ(B.buffer, 0u);
	EXPECT_EQ(B.toStringDNA(), "AAA");
	// Without masking, older bases stay above the buffer's width: four pushes of 3 fill eight
	// bits, where a masked push would leave 0x3F.
	for (uint64_t c : {3, 3, 3, 3})
		B.pushBackUnmasked(c);
	EXPECT_EQ(B.buffer, 0xFFu);

	SingleWordDNABitBuffer L(32);
	for (unsigned i = 0; i < 40; ++i)
		L.pushBackMasked(i % 4);
	// bases 8..39: the pattern starts again at A
	EXPECT_EQ(L.toStringDNA(), std::string("ACGTACGTACGTACGTACGTACGTACGTACGT"));

	struct Case { bool masked; std::string message; };
	for (Case const & C : std::vector<Case>{
		{false, "SingleWordDNABitBuffer::pushBackUnmasked(): invalid symbol 4\n"},
		{true, "SingleWordDNABitBuffer::pushBackMasked(): invalid symbol 4\n"}})
	{
		// A fresh buffer for each case lets the check for 0 below prove that the refused symbol
		// was not stored. The symbol 4 is what mapChar returns for a letter outside ACGT.
		SingleWordDNABitBuffer E(2);
		try
		{
			if (C.masked)
				E.pushBackMasked(4);
			else
				E.pushBackUnmasked(4);
			ADD_FAILURE();
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			EXPECT_EQ(std::string(ex.what()), C.message);
		}
		EXPECT_EQ(E.buffer, 0u);
	}
}
