/*
 * Checks a parser that splits command line words into key=value pairs and plain words, and
 * converts the values to typed results. Most tests build an object holding one pair, ask for it
 * through a getter, and compare either the result or the full exception text. Editing, copying and
 * the naming of temporary files are covered as well.
 */
#include "ExceptionMessage.hpp"
#include <tarvic/util/ArgInfo.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>
#include <vector>

using tarvic::util::ArgInfo;

namespace
{
	// The pointer array belongs to V and ends with this call, so the returned object must not rely
	// on it later.
	ArgInfo makeArgs(std::vector<char const *> V)
	{
		return ArgInfo(static_cast<int>(V.size()), V.data());
	}

	// Storing the pair directly lets a test use values such as an empty string or leading blanks
	// without composing a command line.
	ArgInfo withValue(std::string const & key, std::string const & value)
	{
		ArgInfo A;
		A.insertKey(key, value);
		return A;
	}

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage<std::exception>(f, "<no error>"); }
}

TEST(ArgInfo, SplitsPairsAndPlainWords)
{
	// A word is a pair if at least one character precedes its first equals sign. So key=a=b has
	// the value a=b, empty= has an empty value, and =x stays a plain word.
	ArgInfo const A = makeArgs({"/usr/bin/prog", "I=in.bam", "-h", "level=9", "word", "I=second.bam", "--version", "=x", "key=a=b", "empty="});
	EXPECT_EQ(A.programName, "/usr/bin/prog");
	EXPECT_EQ(A.commandLine, "/usr/bin/prog I=in.bam -h level=9 word I=second.bam --version =x key=a=b empty=");
	EXPECT_EQ(A.plainWords, (std::vector<std::string>{"-h", "word", "--version", "=x"}));
	EXPECT_TRUE(A.hasArg("I"));
	EXPECT_TRUE(A.hasArg("empty"));
	EXPECT_FALSE(A.hasArg("O"));
	// For a repeated key the last value wins, while the pair functions still give both in their
	// order of arrival.
	EXPECT_EQ(A.getUnparsedValue("I", ""), "second.bam");
	EXPECT_EQ(A.getPairCount("I"), 2u);
	EXPECT_EQ(A.getPairValues("I"), (std::vector<std::string>{"in.bam", "second.bam"}));
	EXPECT_EQ(A.getUnparsedValue("key", ""), "a=b");
	EXPECT_EQ(A.getNumRestArgs(), 4u);
	EXPECT_EQ(A.getUnparsedRestArg(1), "word");
	// Four plain words have indices 0 to 3, so 4 is the first index out of range.
	EXPECT_EQ(errorOf([&] { A.getUnparsedRestArg(4); }), "Argument index out of range in getUnparsedRestArg()");

	ArgInfo const B(A);
	EXPECT_EQ(B.commandLine, A.commandLine);
	EXPECT_EQ(B.pairMap, A.pairMap);
	EXPECT_EQ(B.plainWords, A.plainWords);
}

TEST(ArgInfo, TypedGetters)
{
	// Text after a leading number is ignored here, unlike in getValueUnsignedNumeric, where it has
	// to be a known suffix.
	EXPECT_EQ(withValue("n", "12abc").getValue<unsigned int>("n", 0), 12u);
	EXPECT_EQ(withValue("n", "-7").getValue<int>("n", 0), -7);
	EXPECT_DOUBLE_EQ(withValue("n", "0.25").getValue<double>("n", 0), 0.25);
	EXPECT_EQ(withValue("n", "a b").getValue<std::string>("n", ""), "a");
	EXPECT_EQ(ArgInfo().getValue<uint64_t>("n", 42), 42u);
	EXPECT_EQ(ArgInfo().getUnparsedValue("n", "dflt"), "dflt");

	struct Bad { std::string value; std::string message; };
	// Standard stream input would accept -5 for an unsigned type and wrap it round, so the sign
	// must be refused explicitly, also behind a blank. The last value is 2^32, one above the
	// largest 32-bit number.
	std::vector<Bad> const bad = {
		{"abc", "Unable to parse argument abc as type unsigned int\n"},
		{"-5", "Unable to parse argument -5 as type unsigned int\n"},
		{" -5", "Unable to parse argument  -5 as type unsigned int\n"},
		{"4294967296", "Unable to parse argument 4294967296 as type unsigned int\n"},
	};
	for (auto const & b : bad)
		EXPECT_EQ(errorOf([&] { withValue("n", b.value).getValue<unsigned int>("n", 0); }), b.message);

	// Just the start of the message is compared, since the full name of the string type differs
	// between standard libraries.
	EXPECT_EQ(errorOf([&] { withValue("n", "").getValue<std::string>("n", ""); }).rfind("Unable to parse argument  as type std::", 0), 0u);
	EXPECT_NE(errorOf([&] { withValue("n", "   ").getValue<std::string>("n", ""); }), "<no error>");
	EXPECT_NE(errorOf([&] { withValue("n", "3000000000").getValue<int>("n", 0); }), "<no error>");
	EXPECT_NE(errorOf([&] { withValue("n", "x").getValue<double>("n", 0); }), "<no error>");
}

TEST(ArgInfo, UnsignedNumericWithUnits)
{
	struct Good { std::string value; uint64_t expect; };
	// Upper-case suffixes are powers of 1000 and lower-case ones powers of 1024: 12K is 12000 and
	// 12k is 12 * 1024 = 12288. The largest binary case is 15e, as 16e would be 2^64.
	std::vector<Good> const good = {
		{"12", 12},
		{"0", 0},
		{"12K", 12000},
		{"12k", 12288},
		{"3M", 3000000},
		{"3m", 3ull << 20},
		{"2G", 2000000000ull},
		{"2g", 2ull << 30},
		{"1T", 1000000000000ull},
		{"1t", 1ull << 40},
		{"1P", 1000000000000000ull},
		{"1p", 1ull << 50},
		{"1E", 1000000000000000000ull},
		{"1e", 1ull << 60},
		{"15e", 15ull << 60},
		{"0E", 0},
		{"18446744073709551615", std::numeric_limits<uint64_t>::max()},
	};
	for (auto const & g : good)
		EXPECT_EQ(withValue("mem", g.value).getValueUnsignedNumeric<uint64_t>("mem", 0), g.expect) << g.value;

	struct Bad { std::string value; std::string message; };
	// The messages tell apart a missing number, an unknown suffix and a product that is too large.
	// In the last row the digits alone exceed 64 bits, so parsing fails before any multiplication.
	std::vector<Bad> const bad = {
		{"K", "Value K for key mem is not a representation of an unsigned numerical value.\n"},
		{"-5", "Value -5 for key mem is not a representation of an unsigned numerical value.\n"},
		{"", "Value  for key mem is not a representation of an unsigned numerical value.\n"},
		{"12KB", "Value 12KB for key mem has unknown suffix KB\n"},
		{"12x", "Value 12x for key mem has unknown suffix x\n"},
		{"16e", "Value 16e for key mem is out of range.\n"},
		{"19E", "Value 19E for key mem is out of range.\n"},
		{"18446744073709551616", "Unable to parse argument 18446744073709551616 as type unsigned long\n"},
	};
	for (auto const & b : bad)
		EXPECT_EQ(errorOf([&] { withValue("mem", b.value).getValueUnsignedNumeric<uint64_t>("mem", 0); }), b.message) << b.value;

	EXPECT_EQ(ArgInfo().getValueUnsignedNumeric<uint64_t>("mem", 7), 7u);
	// the product must also fit a narrower target
	EXPECT_EQ(withValue("n", "4k").getValueUnsignedNumeric<uint32_t>("n", 0), 4096u);
	// 4g is 2^32, which fits 64 bits but is one more than uint32_t can hold.
	EXPECT_EQ(errorOf([&] { withValue("n", "4g").getValueUnsignedNumeric<uint32_t>("n", 0); }), "Value 4g for key n is out of range.\n");
}

TEST(ArgInfo, Editors)
{
	ArgInfo A = withValue("k", "1");
	A.insertKey("k", "2");
	EXPECT_EQ(A.getValue<int>("k", 0), 2);
	EXPECT_EQ(A.getPairCount("k"), 2u);
	A.insertKey("other", "x");

	// Replacing drops both earlier values, not just the latest, so a single pair remains.
	A.replaceKey("k", "3");
	EXPECT_EQ(A.getValue<int>("k", 0), 3);
	EXPECT_EQ(A.getPairValues("k"), (std::vector<std::string>{"3"}));

	A.removeKey("k");
	EXPECT_FALSE(A.hasArg("k"));
	EXPECT_EQ(A.getPairCount("k"), 0u);
	// The unrelated key must survive the removal of k.
	EXPECT_EQ(A.getPairCount("other"), 1u);
}

TEST(ArgInfo, DefaultTmpFileNameIsAPlainPerProcessName)
{
	// The directory part is dropped, and the process id stands between underscores so that
	// concurrent processes get different names.
	std::string const a = ArgInfo::getDefaultTmpFileName("/some/dir/clonegauge");
	EXPECT_EQ(a.rfind("clonegauge_", 0), 0u) << a;
	EXPECT_EQ(a.find('/'), std::string::npos) << a;
	EXPECT_NE(a.find("_" + std::to_string(getpid()) + "_"), std::string::npos) << a;
	EXPECT_EQ(makeArgs({"tool"}).getDefaultTmpFileName().rfind("tool_", 0), 0u);
	// names that could leave the directory are made harmless
	EXPECT_EQ(ArgInfo::getDefaultTmpFileName("..").find(".."), std::string::npos);
}
