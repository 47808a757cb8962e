/*
 * Checks that the UTF-8 encoder, the length function and the two decoders agree with one another
 * and with fixed byte sequences. Each valid value is encoded into a buffer, then its expected
 * bytes are read back through a memory source and through a stream. The other two tests cover
 * refusal: values too large to encode, and byte sequences that can't be decoded, where the
 * unchecked and checked decoders may differ.
 */
#include <tarvic/util/UTF8.hpp>
#include <tarvic/util/CountPutObject.hpp>
#include <tarvic/util/GetCObject.hpp>
#include <tarvic/util/PutObject.hpp>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

using tarvic::util::UTF8;

TEST(UTF8, CodesAtEveryLengthBoundary)
{
	struct Case { uint32_t x; std::vector<uint8_t> bytes; };
	// Rows pair the last value of one length with the first of the next: 0x7FF still fits two
	// bytes, 0x800 needs three. The scheme runs to 31 bits in six bytes, and 0xD800 is coded like
	// any other three-byte value.
	std::vector<Case> const cases = {
		{0, {0x00}},
		{127, {0x7F}},
		{128, {0xC2, 0x80}},
		{0x7FF, {0xDF, 0xBF}},
		{0x800, {0xE0, 0xA0, 0x80}},
		{0xD800, {0xED, 0xA0, 0x80}},
		{0xFFFF, {0xEF, 0xBF, 0xBF}},
		{0x10000, {0xF0, 0x90, 0x80, 0x80}},
		{0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
		{0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
		{0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
		{0x4000000, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
		{0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
	};
	for (auto const & c : cases)
	{
		uint8_t buf[8] = {0};
		tarvic::util::PutObject<uint8_t *> P(&buf[0]);
		EXPECT_EQ(UTF8::encodeUTF8(c.x, P), c.bytes.size()) << c.x;
		EXPECT_EQ(UTF8::lengthUTF8(c.x), c.bytes.size()) << c.x;
		EXPECT_EQ(std::vector<uint8_t>(&buf[0], &buf[0] + c.bytes.size()), c.bytes) << c.x;

		tarvic::util::GetCObject<uint8_t const *> G(c.bytes.data());
		EXPECT_EQ(UTF8::decodeUTF8Unchecked(G), c.x);
		EXPECT_EQ(G.p, c.bytes.data() + c.bytes.size());

		std::istringstream in(std::string(c.bytes.begin(), c.bytes.end()));
		// Starting above zero shows that the decoder adds the bytes it consumed: a three-byte code
		// leaves 13.
		uint64_t counter = 10;
		EXPECT_EQ(UTF8::decodeUTF8(in, counter), c.x);
		EXPECT_EQ(counter, 10 + c.bytes.size());
	}
}

TEST(UTF8, OutOfRangeValueThrows)
{
	// 64-bit values at and above 2^32 are refused as such, not cut to their low 32 bits first
	struct Case { uint64_t x; char const * message; };
	// The first row is one above the largest codable value, 0x7FFFFFFF. Cut to 32 bits, 2^32 + 5
	// would become 5 and pass as a one-byte code.
	Case const cases[] = {
		{0x80000000u, "Value 2147483648 passed to encodeUTF8 is out of range for code."},
		{0xFFFFFFFFu, "Value 4294967295 passed to encodeUTF8 is out of range for code."},
		{uint64_t(1) << 32, "Value 4294967296 passed to encodeUTF8 is out of range for code."},
		{(uint64_t(1) << 32) + 5, "Value 4294967301 passed to encodeUTF8 is out of range for code."},
		{~uint64_t(0), "Value 18446744073709551615 passed to encodeUTF8 is out of range for code."},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.x);
		tarvic::util::CountPutObject C;
		try
		{
			UTF8::encodeUTF8(c.x, C);
			ADD_FAILURE() << "no exception";
		}
		catch (std::exception const & ex)
		{
			EXPECT_STREQ(ex.what(), c.message);
		}
		// The range check has to come before any output, so a refused value leaves no partial code
		// behind.
		EXPECT_EQ(C.c, 0u);
		EXPECT_THROW(UTF8::lengthUTF8(c.x), tarvic::exception::TarvicException);
	}
}

TEST(UTF8, BadInputIsReported)
{
	struct Case { std::string bytes; bool uncheckedThrows; char const * checkedMessage; };
	std::vector<Case> const cases = {
		{"", true, "EOF in decodeUTF8("},
		{"\x80", true, "Defect code [3] in decodeUTF8("},
		{"\xBF", true, "Defect code [3] in decodeUTF8("},
		{"\xFE", true, "Defect code [3] in decodeUTF8("},
		{"\xFF", true, "Defect code [3] in decodeUTF8("},
		{"\xC2", true, "EOF in decodeUTF8("},
		{"\xE0\xA0", true, "EOF in decodeUTF8("},
		// a wrong continuation byte: only the checked decoder tests it
		{"\xC2\x41", false, "Defect code [4] in decodeUTF8("},
	};
	for (auto const & c : cases)
	{
		// Decoding consumes the stream, so each decoder gets its own copy of the bytes.
		std::istringstream in1(c.bytes);
		if (c.uncheckedThrows)
			EXPECT_THROW(UTF8::decodeUTF8Unchecked(in1), tarvic::exception::TarvicException) << c.checkedMessage;
		else
			EXPECT_NO_THROW(UTF8::decodeUTF8Unchecked(in1));

		std::istringstream in2(c.bytes);
		try
		{
			UTF8::decodeUTF8(in2);
			ADD_FAILURE() << "no exception for " << c.checkedMessage;
		}
		catch (std::exception const & ex)
		{
			std::string const what = ex.what();
			// Searching backwards from position 0 can only match at the start, which makes this a
			// prefix test.
			EXPECT_EQ(what.rfind(c.checkedMessage, 0), 0u) << what;
			EXPECT_NE(what.find("istringstream"), std::string::npos) << what;
		}
	}
}
