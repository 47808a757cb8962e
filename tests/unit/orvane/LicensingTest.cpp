/*
 * Pins down the text the command line front end prints and how it reacts to arguments. Banner, key
 * table and number formatting are compared as strings; KeyValueProgram::run is then driven with
 * small argument lists and judged by its return code, by whether the tool callback ran and by the
 * captured stderr. The two halves meet in the version and help cases, whose output has to begin
 * with the banner.
 */
#include <orvane/Licensing.hpp>
#include <orvane/KeyValueProgram.hpp>
#include <gtest/gtest.h>
#include <sstream>

using orvane::Licensing;

TEST(Licensing, BannerHasTwoLinesNamingTheProductTwice)
{
	std::string const b = Licensing::license();
	EXPECT_EQ(std::count(b.begin(), b.end(), '\n'), 2);
	EXPECT_EQ(b.back(), '\n');
	size_t n = 0;
	for (size_t p = b.find("orvane"); p != std::string::npos; p = b.find("orvane", p + 1))
		++n;
	EXPECT_GE(n, 2u);
	EXPECT_NE(b.find("2.0.185"), std::string::npos);
}

TEST(Licensing, HelpTablePadsToTheLongestKey)
{
	std::ostringstream out;
	// The longest key has 18 characters, so the 12 of I=<filename> get six blanks before the
	// separator, and the empty key becomes 18 blanks.
	Licensing::printMap(out, {{"I=<filename>", "input"}, {"level=<[-1]>", "level"}, {"tmpfile=<filename>", "prefix"}, {"", "none"}});
	EXPECT_EQ(out.str(),
		"I=<filename>       : input\n"
		"level=<[-1]>       : level\n"
		"tmpfile=<filename> : prefix\n"
		"                   : none\n");
	std::ostringstream empty;
	Licensing::printMap(empty, {});
	EXPECT_EQ(empty.str(), "");
}

TEST(Licensing, Formatting)
{
	EXPECT_EQ(Licensing::printLeft("ab", 4, '.'), "ab..");
	// The width is a minimum: longer text is not cut.
	EXPECT_EQ(Licensing::printLeft("abcdef", 4, '.'), "abcdef");
	EXPECT_EQ(Licensing::formatNumber(-42), "-42");
	// This value has no positive counterpart in int64_t, so negating it first would overflow.
	EXPECT_EQ(Licensing::formatNumber(INT64_MIN), "-9223372036854775808");
	EXPECT_EQ(Licensing::formatFloatingPoint(0.1), "0.1");
	// Six significant digits are kept, hence the rounding from 1234567.
	EXPECT_EQ(Licensing::formatFloatingPoint(1234567.0), "1.23457e+06");
	EXPECT_EQ(Licensing::formatFloatingPoint(100.0), "100");
}

TEST(KeyValueProgram, DispatchesVersionHelpToolAndErrors)
{
	// A null errPrefix selects the banner check; otherwise the whole of stderr has to equal the
	// text.
	struct Case { std::vector<char const *> args; int rc; bool toolRuns; char const * errPrefix; };
	std::vector<Case> const cases = {
		{{"p", "-v", "-h"}, 0, false, nullptr},
		{{"p", "-h", "--version"}, 0, false, nullptr},
		{{"p", "k=1"}, 7, true, ""},
		{{"p", "k=x"}, 1, true, "Unable to parse argument x as type int\n\n"},
		{{"p", "throwstd=1"}, 1, true, "plain failure\n"},
		// an unknown key is warned about and the tool still runs
		{{"p", "kk=2", "k=1"}, 7, true, "[W] unknown key kk ignored (did you mean k?)\n"},
	};
	for (auto const & c : cases)
	{
		bool ran = false;
		testing::internal::CaptureStderr();
		int const rc = orvane::KeyValueProgram::run(static_cast<int>(c.args.size()), const_cast<char **>(c.args.data()),
			[] { return orvane::KeyValueProgram::entries_type{{"k=<[1]>", "a number"}, {"throwstd=<[0]>", "fail"}}; },
			[&ran](tarvic::util::ArgInfo const & A) {
				ran = true;
				// ran is set before any throw, so failing tools count as run too.
				if (A.hasArg("throwstd"))
					throw std::runtime_error("plain failure");
				return A.getValue<int>("k", 0) + 6;
			});
		std::string const err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(rc, c.rc) << c.args[1];
		EXPECT_EQ(ran, c.toolRuns) << c.args[1];
		if (c.errPrefix)
		{
			EXPECT_EQ(err, c.errPrefix) << c.args[1];
		}
		else
		{
			EXPECT_EQ(err.rfind(Licensing::license(), 0), 0u);
		}
		if (!c.toolRuns)
		{
			EXPECT_EQ(err.find("Key=Value pairs:") != std::string::npos, std::string(c.args[1]) == "-h") << c.args[1];
		}
	}
}
