#include "CollationTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <tarvic/alnio/DupTagNumbering.hpp>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::DupTagNumbering;
using namespace orvanetest;

namespace
{
	// a read with field XY holding value (none when value is null)
	std::unique_ptr<BamAlignment> tagged(char const * value)
	{
		std::unique_ptr<BamAlignment> A(new BamAlignment(makeRead("r", 0, 10)));
		if (value)
			A->putAuxString("XY", value);
		return A;
	}

	uint64_t code(std::string const & bases)
	{
		uint64_t c = 0;
		for (char const b : bases)
			c = (c << 2) | std::string("ACGT").find(static_cast<char>(std::toupper(static_cast<unsigned char>(b))));
		return c | ((bases.size() + 1) << 26);
	}
}

// Tag mode: numbers 1, 2, ... in the order the (first, second) texts are first seen; the same
// texts give the same number; an absent read or field is an empty text, and which read holds a
// text matters.
TEST(DupTagNumbering, TagTextsNumberedInFirstSeenOrder)
{
	struct Case { char const * first; char const * second; bool hasSecond; uint64_t id; };
	Case const cases[] = {
		{ "AAA", "BBB", true, 1 },
		{ "AAA", nullptr, true, 2 },
		{ "AAA", "BBB", true, 1 },
		{ nullptr, "AAA", true, 3 },
		{ "AAA", nullptr, false, 2 },   // no second read: as a second without the field
		{ nullptr, nullptr, true, 4 },
		{ "AAA", nullptr, true, 2 },
	};
	DupTagNumbering T(DupTagNumbering::Mode::tag, "XY");
	for (Case const & C : cases)
	{
		SCOPED_TRACE(std::string(C.first ? C.first : "-") + "/" + (C.second ? C.second : "-"));
		auto const a = tagged(C.first);
		auto const b = tagged(C.second);
		EXPECT_EQ(T.number(a.get(), C.hasSecond ? b.get() : nullptr), C.id);
	}
}

// Nucleotide mode: bases (any case, at most 13) give their code, first's above bit 32; anything
// else gives the text number with bit 63, a range of its own; no mode gives 0.
TEST(DupTagNumbering, NucleotideCodesAndTheirFallback)
{
	struct Case { char const * first; char const * second; uint64_t id; };
	uint64_t const text = 1ull << 63;
	Case const cases[] = {
		{ "ACGT", "TTGA", (code("ACGT") << 32) | code("TTGA") },
		{ "acgt", nullptr, code("ACGT") << 32 },
		{ nullptr, nullptr, 0 },
		{ nullptr, "A", code("A") },
		{ "ACGTACGTACGTA", nullptr, code("ACGTACGTACGTA") << 32 },
		{ "ACGTN", "ACGT", text | 1 },
		{ "ACGTACGTACGTAC", nullptr, text | 2 },
		{ "ACGTN", "ACGT", text | 1 },
	};
	DupTagNumbering T(DupTagNumbering::Mode::nucltag, "XY");
	DupTagNumbering none(DupTagNumbering::Mode::none, "");
	for (Case const & C : cases)
	{
		SCOPED_TRACE(std::string(C.first ? C.first : "-") + "/" + (C.second ? C.second : "-"));
		auto const a = tagged(C.first);
		auto const b = tagged(C.second);
		EXPECT_EQ(T.number(a.get(), b.get()), C.id);
		EXPECT_EQ(none.number(a.get(), b.get()), 0u);
	}
}

TEST(DupTagNumbering, InvalidFieldNames)
{
	for (std::string const bad : { "X", "XYZ", "1X", "X_", "" })
	{
		SCOPED_TRACE(bad);
		EXPECT_FALSE(DupTagNumbering::validTag(bad));
		EXPECT_EQ(thrownMessage([&] { DupTagNumbering T(DupTagNumbering::Mode::tag, bad); }, "none"), "tag " + bad + " is invalid\n");
		EXPECT_EQ(thrownMessage([&] { DupTagNumbering T(DupTagNumbering::Mode::nucltag, bad); }, "none"), "nucltag " + bad + " is invalid\n");
	}
	EXPECT_TRUE(DupTagNumbering::validTag("X1"));
}
