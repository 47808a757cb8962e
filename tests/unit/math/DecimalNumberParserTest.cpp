/*
 * Runs tables of texts through DecimalNumberParser for several integer widths and compares the
 * value, or the message of the exception, as a string. The cases gather around the limits of each
 * type, where the check of all digits but the last and the check of the last digit give different
 * messages. A separate test compares the character tables with the C library's classification for
 * all 256 byte values.
 */
#include <tarvic/math/DecimalNumberParser.hpp>
#include <tarvic/util/AlphaDigitTable.hpp>
#include <tarvic/util/AlphaTable.hpp>
#include <tarvic/util/DigitTable.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

using tarvic::math::DecimalNumberParser;

namespace
{
	DecimalNumberParser const DNP;

	// The parsed value as text, or the exception's message.
	template<typename N>
	std::string parse(std::string const & s)
	{
		try
		{
			// Signed numbers are parsed through string iterators and unsigned ones through plain
			// pointers, so both kinds of range are used.
			if constexpr (std::is_signed_v<N>)
				return std::to_string(static_cast<int64_t>(DNP.parseSignedNumber<N>(s.begin(), s.end())));
			else
				return std::to_string(static_cast<uint64_t>(DNP.parseUnsignedNumber<N>(s.data(), s.data() + s.size())));
		}
		catch (tarvic::exception::TarvicException const & e)
		{
			return e.what();
		}
	}

	struct Case
	{
		std::string text;
		std::string result; // a value, or the reason after the quoted text
	};

	// A result starting with a space is a reason for refusal and is completed to the full message;
	// other results are values and stay as they are.
	std::string expected(Case const & c)
	{
		if (!c.result.empty() && c.result[0] == ' ')
			return "DecimalNumberParser: cannot parse " + c.text + c.result + "\n";
		return c.result;
	}

	template<typename N>
	void runCases(std::initializer_list<Case> cases)
	{
		for (auto const & c : cases)
			EXPECT_EQ(parse<N>(c.text), expected(c)) << "'" << c.text << "' as " << sizeof(N) << " bytes";
	}
}

TEST(DecimalNumberParser, Unsigned)
{
	// For the limit 255 the leading digits are compared with 25 and the last with 5: 256 passes
	// the first check and fails the second (mod), 260 fails the first as 26 is above 25 (div), and
	// 1000 has a digit too many. Leading zeros do not count towards the length.
	runCases<uint8_t>({
		{"255", "255"}, {"0", "0"}, {"000", "0"}, {"00000255", "255"}, {"99", "99"},
		{"256", " (number out of range for type, mod)"},
		{"260", " (number out of range for type, div)"},
		{"1000", " (number out of range for type, number is too long)"},
		{"", " (unexpected EOS)"},
		{"1x", " (invalid characters)"}, {"12a", " (invalid characters)"}, {"2a5", " (invalid characters)"},
		{"-1", " (invalid characters)"}, {"+1", " (invalid characters)"}, {" 1", " (invalid characters)"},
	});
	runCases<uint16_t>({{"65535", "65535"}, {"65536", " (number out of range for type, mod)"}, {"65540", " (number out of range for type, div)"}});
	runCases<uint32_t>({
		{"4294967295", "4294967295"}, {"4294967296", " (number out of range for type, mod)"},
		{"4294967300", " (number out of range for type, div)"}, {"42949672950", " (number out of range for type, number is too long)"},
	});
	runCases<uint64_t>({
		{"18446744073709551615", "18446744073709551615"},
		{"18446744073709551616", " (number out of range for type, mod)"},
		{"18446744073709551620", " (number out of range for type, div)"},
	});
}

TEST(DecimalNumberParser, Signed)
{
	// The negative side reaches one further than the positive: -2147483648 is accepted, 2147483648
	// is not. -2147483650 already fails by its prefix -214748365, while -2147483649 fails only at
	// the last digit. A sign needs at least one digit after it.
	runCases<int32_t>({
		{"-2147483648", "-2147483648"}, {"2147483647", "2147483647"}, {"+2147483647", "2147483647"},
		{"2147483648", " (number out range for type, mod)"},
		{"2147483650", " (number out range for type, div)"},
		{"-2147483649", " (number out range for type)"},
		{"-2147483650", " (number out range for type, prefix -214748365 min -214748364)"},
		{"21474836470", " (too long for type)"}, {"-21474836480", " (too long for type)"},
		{"-0000000000002147483648", "-2147483648"},
		{"0", "0"}, {"-0", "0"}, {"000", "0"}, {"-7", "-7"}, {"+7", "7"},
		{"1x", " (invalid characters)"}, {"12a", " (invalid characters)"}, {"-1x", " (invalid characters)"},
		{"--1", " (invalid characters)"}, {"-214748364x", " (invalid characters)"},
		{"", " (unexpected EOS)"}, {"-", " (unexpected EOS)"}, {"+", " (unexpected EOS)"},
	});
	runCases<int8_t>({
		{"127", "127"}, {"-128", "-128"}, {"128", " (number out range for type, mod)"},
		{"-129", " (number out range for type)"}, {"-130", " (number out range for type, prefix -13 min -12)"},
		{"-99", "-99"}, {"1270", " (too long for type)"},
	});
	runCases<int16_t>({{"32767", "32767"}, {"-32768", "-32768"}, {"32768", " (number out range for type, mod)"}});
	runCases<int64_t>({
		{"9223372036854775807", "9223372036854775807"}, {"-9223372036854775808", "-9223372036854775808"},
		{"9223372036854775808", " (number out range for type, mod)"},
		{"-9223372036854775809", " (number out range for type)"},
	});
}

TEST(CharacterTables, MatchTheCLocale)
{
	tarvic::util::DigitTable const D;
	tarvic::util::AlphaTable const A;
	tarvic::util::AlphaDigitTable const AD;
	for (int c = 0; c < 256; ++c)
	{
		// Codes from 128 up must be in no table, whatever the C functions say about them.
		bool const ascii = c < 128;
		EXPECT_EQ(D[c], ascii && std::isdigit(c) != 0) << c;
		EXPECT_EQ(A[c], ascii && std::isalpha(c) != 0) << c;
		EXPECT_EQ(AD[c], ascii && std::isalnum(c) != 0) << c;
		// Where char is signed, codes from 128 up become negative here and must still find the
		// same entry.
		EXPECT_EQ(D[static_cast<char>(c)], D[c]) << c;
	}
}
