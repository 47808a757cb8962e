/*
 * Pins down the byte format of serialised numbers, so that a change breaking existing data shows
 * up here. Unsigned numbers are written big endian with a fixed width, signed ones as a header
 * byte followed by as many value bytes as needed. Each form is written to a string stream,
 * compared with literal bytes and read back. Truncated input, invalid headers and failed streams
 * must raise exceptions.
 */
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/util/CountPutObject.hpp>
#include <tarvic/util/GetCObject.hpp>
#include <tarvic/util/PutObject.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <vector>

using tarvic::util::NumberSerialisation;

namespace
{
	std::vector<uint8_t> bytesOf(std::string const & s) { return std::vector<uint8_t>(s.begin(), s.end()); }
}

TEST(NumberSerialisation, FixedNumberIsBigEndian)
{
	std::ostringstream out;
	EXPECT_EQ(NumberSerialisation::serialiseNumber(out, 1), 8u);
	EXPECT_EQ(bytesOf(out.str()), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1}));

	std::ostringstream out3;
	EXPECT_EQ(NumberSerialisation::serialiseNumber(out3, 0x0A0B0C0Dull, 3), 3u);
	// Only the low three bytes are kept; the leading 0x0A is dropped without an error.
	EXPECT_EQ(bytesOf(out3.str()), (std::vector<uint8_t>{0x0B, 0x0C, 0x0D}));

	// The fields carry no width of their own, so the reader must ask for the same widths in the
	// same order: 8 by default, then 3.
	std::istringstream in(out.str() + out3.str());
	EXPECT_EQ(NumberSerialisation::deserialiseNumber(in), 1u);
	EXPECT_EQ(NumberSerialisation::deserialiseNumber(in, 3), 0x0B0C0Dull);
}

TEST(NumberSerialisation, FixedNumberRoundTripsAndOrdersBytewise)
{
	std::vector<uint64_t> const V = {0, 1, 255, 256, 0x123456789ABCDEFull, std::numeric_limits<uint64_t>::max()};
	std::string prev;
	for (auto v : V)
	{
		std::ostringstream out;
		NumberSerialisation::serialiseNumber(out, v);
		std::istringstream in(out.str());
		EXPECT_EQ(NumberSerialisation::deserialiseNumber(in), v);
		// V is ascending and std::string compares bytes as unsigned, so this holds only with the
		// high byte first: 255 ends in 00 FF and 256 in 01 00.
		EXPECT_LT(prev, out.str());
		prev = out.str();
	}
}

TEST(NumberSerialisation, CountPutObjectCountsWidth)
{
	tarvic::util::CountPutObject C;
	NumberSerialisation::serialiseNumber(C, 77, 3);
	EXPECT_EQ(C.c, 3u);
}

TEST(NumberSerialisation, ShortInputThrows)
{
	std::istringstream in(std::string("\x01\x02\x03", 3));
	try
	{
		NumberSerialisation::deserialiseNumber(in);
		FAIL();
	}
	catch (std::exception const & ex)
	{
		EXPECT_STREQ(ex.what(), "EOF/failure in ::tarvic::util::NumberSerialisation::deserialiseNumber()");
	}
	std::istringstream in2(std::string("\x01", 1));
	EXPECT_THROW(NumberSerialisation::deserialiseNumber(in2, 2), tarvic::exception::TarvicException);
}

TEST(NumberSerialisation, FailedStreamThrows)
{
	std::ostringstream out;
	out.setstate(std::ios::badbit);
	try
	{
		NumberSerialisation::serialiseNumber(out, 5);
		FAIL();
	}
	catch (std::exception const & ex)
	{
		EXPECT_STREQ(ex.what(), "failure in ::tarvic::util::NumberSerialisation::serialiseNumber()");
	}
	EXPECT_THROW(NumberSerialisation::serialiseNumber(out, 5, 2), tarvic::exception::TarvicException);
}

TEST(NumberSerialisation, SignedNumberCodes)
{
	struct Case { int64_t v; std::vector<uint8_t> bytes; };
	// A value >= 0 has the header 0x80 + n and n magnitude bytes: 300 is 0x012C, so 82 01 2C. A
	// negative one has the header 8 - n and the inverted magnitude: for -256, 0x0100 becomes FE FF
	// after the header 06. Byte order thus follows numeric order: 06 FE FF < 07 00 < 07 FE < 80
	// for -256, -255, -1 and 0.
	std::vector<Case> const cases = {
		{0, {0x80}},
		{255, {0x81, 0xFF}},
		{256, {0x82, 0x01, 0x00}},
		{300, {0x82, 0x01, 0x2C}},
		{-1, {0x07, 0xFE}},
		{-255, {0x07, 0x00}},
		{-256, {0x06, 0xFE, 0xFF}},
		{std::numeric_limits<int64_t>::max(), {0x88, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
		{std::numeric_limits<int64_t>::min(), {0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
		{std::numeric_limits<int64_t>::min() + 1, {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
	};
	for (auto const & c : cases)
	{
		std::ostringstream out;
		EXPECT_EQ(NumberSerialisation::serialiseSignedNumber(out, c.v), c.bytes.size()) << c.v;
		EXPECT_EQ(bytesOf(out.str()), c.bytes) << c.v;

		std::istringstream in(out.str());
		EXPECT_EQ(NumberSerialisation::deserialiseSignedNumber(in), c.v);

		// the same bytes through a memory source
		tarvic::util::GetCObject<uint8_t const *> G(c.bytes.data());
		// This source is given a pointer and no length, so only complete codes may be read through
		// it.
		EXPECT_EQ(NumberSerialisation::deserialiseSignedNumber(G), c.v);
	}
}

TEST(NumberSerialisation, SignedNumberTruncatedOrInvalidThrows)
{
	// Valid headers are 0x00 to 0x07 and 0x80 to 0x88. 0x08 and 0x89 are the first values beyond
	// each range, and must be refused even when enough bytes follow.
	std::vector<std::string> const cases = {
		std::string(),                    // no header
		std::string("\x82\x01", 2),       // one of two value bytes
		std::string("\x06\xFE", 2),       // negative, one of two value bytes
		std::string("\x08", 1),           // header of no value
		std::string("\x0F", 1),
		std::string("\x10\x00", 2),
		std::string("\x89\x00\x00\x00\x00\x00\x00\x00\x00\x00", 10),
		std::string("\xFF", 1),
	};
	for (auto const & c : cases)
	{
		std::istringstream in(c);
		EXPECT_THROW(NumberSerialisation::deserialiseSignedNumber(in), tarvic::exception::TarvicException) << c.size();
	}
}

TEST(NumberSerialisation, CountBytesAndFormat)
{
	// Zero needs no value byte, in line with its signed code above being the header 0x80 alone.
	EXPECT_EQ(NumberSerialisation::countBytes(0), 0u);
	EXPECT_EQ(NumberSerialisation::countBytes(1), 1u);
	EXPECT_EQ(NumberSerialisation::countBytes(255), 1u);
	EXPECT_EQ(NumberSerialisation::countBytes(256), 2u);
	EXPECT_EQ(NumberSerialisation::countBytes(std::numeric_limits<uint64_t>::max()), 8u);
	EXPECT_EQ(NumberSerialisation::formatNumber(7, 3), "007");
	// The width is a minimum: longer numbers are not cut, and 0 still gives one digit at width 0.
	EXPECT_EQ(NumberSerialisation::formatNumber(12345, 3), "12345");
	EXPECT_EQ(NumberSerialisation::formatNumber(0, 0), "0");
}
