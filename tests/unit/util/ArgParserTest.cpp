/*
 * Checks a command line parser that is driven by a list of permitted keys, and its looser mode
 * without such a list. Parsing sorts the words into key values and positional words, and keeps two
 * printable forms of the whole line. The accessors then differ in how they treat absent and
 * repeated keys, which is where much of the testing lies. Conversions to numbers happen on access,
 * so a malformed number passes the parser and throws later.
 */
#include <tarvic/util/ArgParser.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using tarvic::util::ArgParser;
// The three parts are the short key, the long key and whether a value is required. An empty string
// means that this form of the key does not exist.
typedef ArgParser::ArgumentDefinition Def;

namespace
{
	// The input and output options of the alignment factories plus a few program flags.
	std::vector<Def> testDefinitions()
	{
		// The lists contain keys that begin other keys, range and ranges here and md5 and
		// md5filename below, so that matching must prefer the longest one.
		std::vector<Def> A = {
			Def("I", "", true), Def("", "inputformat", true), Def("", "inputthreads", true),
			Def("r", "reference", true), Def("", "range", true), Def("", "ranges", true)
		};
		std::vector<Def> B = {
			Def("O", "", true), Def("", "outputformat", true), Def("r", "reference", true),
			Def("", "md5", true), Def("", "md5filename", true), Def("", "level", true)
		};
		std::vector<Def> C = {
			Def("v", "verbose", true), Def("", "minlen", true), Def("h", "help", false), Def("x", "", false)
		};
		// The reference option is in both A and B. Merging keeps it once, so its keys are not
		// reported as used by multiple arguments.
		return ArgParser::mergeFormat(ArgParser::mergeFormat(A, B), C);
	}

	// The array holds pointers into words, so the strings must live until the constructor has
	// finished. Each element of words is one argument, and the first is the program name.
	ArgParser parse(std::vector<std::string> const & words, std::vector<Def> const & defs = testDefinitions())
	{
		std::vector<char const *> argv;
		for (auto const & w : words)
			argv.push_back(w.c_str());
		return ArgParser(static_cast<int>(argv.size()), argv.data(), defs);
	}

	std::string parseError(std::vector<std::string> const & words, std::vector<Def> const & defs = testDefinitions())
	{
		// Only the library's own exception is turned into text; another type would escape and fail
		// the calling test.
		try
		{
			parse(words, defs);
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			return ex.what();
		}
		return "(no error)";
	}
}

TEST(ArgParser, MergeFormatSortsAndKeepsIdenticalOnce)
{
	std::vector<Def> const M = ArgParser::mergeFormat({Def("r", "reference", true), Def("I", "", true)},
		{Def("r", "reference", true), Def("", "level", true), Def("r", "reference", false)});
	// The order is by short key, then long key, then the value flag with false first. An empty
	// short key therefore puts level in front, and the two reference entries both stay because
	// their flags differ.
	std::vector<Def> const expected = {Def("", "level", true), Def("I", "", true), Def("r", "reference", false), Def("r", "reference", true)};
	EXPECT_EQ(M, expected);
	EXPECT_EQ(Def(), Def("", "", false));
}

TEST(ArgParser, EmptyArgumentList)
{
	// With a count of zero there is not even a program name, and the null array must not be read.
	ArgParser const P(0, static_cast<char const * const *>(nullptr), testDefinitions());
	EXPECT_EQ(P.programname, "");
	EXPECT_EQ(P.cmdline, "");
	EXPECT_EQ(P.cmdlinecoded, "");
	EXPECT_TRUE(P.kvargs.empty());
	EXPECT_TRUE(P.positionalargs.empty());
}

TEST(ArgParser, ValueForms)
{
	struct Case { std::vector<std::string> words; std::string key; std::vector<std::string> values; };
	std::vector<Case> const cases = {
		{{"prog", "-Ifile"}, "I", {"file"}},
		{{"prog", "-I", "file"}, "I", {"file"}},
		{{"prog", "-rx.fa"}, "reference", {"x.fa"}},
		{{"prog", "--reference", "x.fa"}, "reference", {"x.fa"}},
		{{"prog", "-r", "x.fa"}, "reference", {"x.fa"}},
		{{"prog", "-r", "-5"}, "reference", {"-5"}},
		{{"prog", "-r", "--"}, "reference", {"--"}},
		{{"prog", "--reference", "--"}, "reference", {"--"}},
		{{"prog", "--inputformat=bam"}, "inputformat", {"=bam"}},
		{{"prog", "--inputformatbam"}, "inputformat", {"bam"}},
		{{"prog", "--minlen50"}, "minlen", {"50"}},
		{{"prog", "--help"}, "help", {""}},
		{{"prog", "-h"}, "help", {""}},
		{{"prog", "-x"}, "x", {""}},
		{{"prog", "-Ia", "-I", "b", "-Ic"}, "I", {"a", "b", "c"}},
		{{"prog", "-h", "--help"}, "help", {"", ""}},
		// keys holding a digit
		{{"prog", "--md5", "sum"}, "md5", {"sum"}},
		{{"prog", "--md5filename", "out.md5"}, "md5filename", {"out.md5"}},
		{{"prog", "--md5filenameout.md5"}, "md5filename", {"out.md5"}},
		{{"prog", "--md5x"}, "md5", {"x"}},
	};
	for (auto const & C : cases)
	{
		ArgParser const P = parse(C.words);
		EXPECT_EQ(P(C.key), C.values) << P.cmdline;
		// Each occurrence is an entry of its own, so the total also shows that no other key was
		// stored.
		EXPECT_EQ(P.kvargs.size(), C.values.size()) << P.cmdline;
		EXPECT_TRUE(P.positionalargs.empty()) << P.cmdline;
	}
}

TEST(ArgParser, PositionalWordsAndDoubleDash)
{
	// A lone dash is an ordinary word. The double dash is dropped and ends the search for keys, so
	// -Iy and --level after it are positional, whereas -Ix before it is not.
	ArgParser const P = parse({"prog", "a", "-", "-Ix", "b", "--", "-Iy", "--level", "c"});
	EXPECT_EQ(P.programname, "prog");
	EXPECT_EQ(P.positionalargs, (std::vector<std::string>{"a", "-", "b", "-Iy", "--level", "c"}));
	EXPECT_EQ(P("I"), std::vector<std::string>{"x"});
	EXPECT_EQ(P.size(), 6u);
	// The explicit type selects access by position rather than by key.
	EXPECT_EQ(P[uint64_t(2)], "b");
	EXPECT_THROW(P[uint64_t(6)], tarvic::exception::TarvicException);
	// The raw list still has all nine words, including the program name and the double dash.
	EXPECT_EQ(P.args.size(), 9u);
}

TEST(ArgParser, Errors)
{
	std::string const E = "[E] ArgParser::initFromArgsWithFormat: ";
	struct Case { std::vector<std::string> words; std::string message; };
	// A shortened key such as --md is refused although md5 begins with it. For --helpme the known
	// key help is recognised first and the remaining me is then rejected as an unwanted value. In
	// the messages about missing values, a form that does not exist leaves its place empty, as in
	// -/--minlen.
	std::vector<Case> const cases = {
		{{"prog", "--nosuch"}, E + "long key nosuch is unknown/invalid\n"},
		{{"prog", "--md"}, E + "long key md is unknown/invalid\n"},
		{{"prog", "-q"}, E + "short key q is unknown/invalid\n"},
		{{"prog", "--helpme"}, E + "long key help is given with value me but none is expected\n"},
		{{"prog", "--help5"}, E + "long key help is given with value 5 but none is expected\n"},
		{{"prog", "--help=1"}, E + "long key help is given with value =1 but none is expected\n"},
		{{"prog", "-hx"}, E + "short key h is given with value x but none is expected\n"},
		// short flags cannot be combined
		{{"prog", "-xh"}, E + "short key x is given with value h but none is expected\n"},
		{{"prog", "-r"}, E + "key -r/--reference requires a value but none was given\n"},
		{{"prog", "a", "--minlen"}, E + "key -/--minlen requires a value but none was given\n"},
		{{"prog", "-I"}, E + "key -I/-- requires a value but none was given\n"},
	};
	for (auto const & C : cases)
		EXPECT_EQ(parseError(C.words), C.message);

	// Conflicting definitions are reported even if the command line uses no key at all.
	EXPECT_EQ(parseError({"prog"}, {Def("a", "alpha", true), Def("a", "beta", true)}),
		E + "short key a is used by multiple arguments\n");
	EXPECT_EQ(parseError({"prog"}, {Def("a", "alpha", true), Def("b", "alpha", false)}),
		E + "long key alpha is used by multiple arguments\n");
}

TEST(ArgParser, UniqueAccess)
{
	ArgParser const P = parse({"prog", "-Ia", "-Ib", "--level", "3", "-h", "-h", "--minlen", "12"});
	EXPECT_TRUE(P.uniqueArgPresent("level"));
	EXPECT_FALSE(P.uniqueArgPresent("I"));
	EXPECT_TRUE(P.argPresent("I"));
	EXPECT_FALSE(P.uniqueArgPresent("help"));
	EXPECT_FALSE(P.argPresent("reference"));
	EXPECT_EQ(P["level"], "3");
	EXPECT_EQ(P("level", "d"), "3");
	// With a repeated key the default is returned, neither a nor b.
	EXPECT_EQ(P("I", "d"), "d");
	EXPECT_EQ(P.getStringArgOrDefault("reference", "none"), "none");
	EXPECT_TRUE(P("reference").empty());

	struct Case { std::string key; std::string message; };
	for (Case const & C : std::vector<Case>{
		{"I", "ArgParser::operator[]: argument for I is not unique\n"},
		{"reference", "ArgParser::operator[]: no argument for key reference\n"}})
	{
		try
		{
			// Access by key without a default needs exactly one value, so both a repeated and an
			// absent key throw. The next line is reached only if nothing was thrown.
			P[C.key];
			ADD_FAILURE() << C.key;
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			EXPECT_EQ(std::string(ex.what()), C.message);
		}
	}

	EXPECT_EQ(P.getParsedArgOrDefault<uint64_t>("minlen", 7), 12u);
	EXPECT_EQ(P.getParsedArgOrDefault<int32_t>("level", 7), 3);
	EXPECT_EQ(P.getParsedArgOrDefault<uint64_t>("reference", 7), 7u);
	// a repeated key yields the default
	EXPECT_EQ(P.getParsedArgOrDefault<uint64_t>("help", 9), 9u);
}

TEST(ArgParser, TypedConversion)
{
	struct Case { std::string value; bool ok64; uint64_t u64; bool ok32; int32_t i32; };
	// Leading blanks are accepted, but anything left after the number is an error, even one blank.
	// The limits are tested from both sides: 18446744073709551615 is the largest 64-bit value and
	// the next number fails, while 2147483648 is one too many for int32_t but fine for uint64_t.
	std::vector<Case> const cases = {
		{"12", true, 12, true, 12},
		{" 12", true, 12, true, 12},
		{"-5", false, 0, true, -5},
		{"12 ", false, 0, false, 0},
		{"12abc", false, 0, false, 0},
		{"=50", false, 0, false, 0},
		{"", false, 0, false, 0},
		{"18446744073709551615", true, UINT64_MAX, false, 0},
		{"18446744073709551616", false, 0, false, 0},
		{"2147483648", true, 2147483648ull, false, 0},
	};
	for (auto const & C : cases)
	{
		if (C.value.empty())
		{
			// --minlen without value would take the next word: give the empty value separately
			ArgParser const Q = parse({"prog", "--minlen", ""});
			EXPECT_THROW(Q.getParsedArgOrDefault<uint64_t>("minlen", 0), tarvic::exception::TarvicException);
			continue;
		}
		// The value is a word of its own, which lets -5 reach the conversion unchanged.
		ArgParser const Q = parse({"prog", "--minlen", C.value});
		if (C.ok64)
			EXPECT_EQ(Q.getParsedArgOrDefault<uint64_t>("minlen", 0), C.u64) << C.value;
		else
			EXPECT_THROW(Q.getParsedArgOrDefault<uint64_t>("minlen", 0), tarvic::exception::TarvicException) << C.value;
		if (C.ok32)
			EXPECT_EQ(Q.getParsedArgOrDefault<int32_t>("minlen", 0), C.i32) << C.value;
		else
			EXPECT_THROW(Q.getParsedArgOrDefault<int32_t>("minlen", 0), tarvic::exception::TarvicException) << C.value;
	}

	// The equals sign becomes part of the value, so the conversion sees =50 and fails.
	ArgParser const P = parse({"prog", "--minlen=50"});
	try
	{
		P.getParsedArgOrDefault<uint64_t>("minlen", 0);
		ADD_FAILURE();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		// The type name in this text fits platforms where uint64_t is unsigned long, such as
		// 64-bit Linux.
		EXPECT_EQ(std::string(ex.what()), "ArgParser::getParsedRestArg: cannot parse =50 as type unsigned long\n");
	}
}

TEST(ArgParser, CommandLines)
{
	ArgParser const P = parse({"a", "b c"});
	// The plain form cannot show where words end: the two words look like three. The coded form
	// writes the blank inside a word as octal 040, so a bare blank always separates words.
	EXPECT_EQ(P.cmdline, "a b c");
	EXPECT_EQ(P.cmdlinecoded, "a b\\040c");
	// Byte 0xe9 is 233, or 3 * 64 + 5 * 8 + 1, hence 351. It is negative where char is signed and
	// has to be treated as unsigned before the digits are formed.
	EXPECT_EQ(ArgParser::reconstructCommandLineCoded({"x\xe9y", "p/q-r.s_t", "tab\there", "n\n"}),
		"x\\351y p/q-r.s_t tab\\011here n\\012");
	EXPECT_EQ(ArgParser::charToOct('\n'), "012");
	// Three digits are written even for zero, so a digit that follows in the text cannot be taken
	// for part of the code.
	EXPECT_EQ(ArgParser::charToOct(0), "000");
	EXPECT_EQ(ArgParser::charToOct(255), "377");
	EXPECT_EQ(ArgParser::reconstructCommandLine({}), "");

	std::ostringstream out;
	// The prefix is put in front of every line, and the words are shown in their coded form.
	P.printArgs(out, "> ");
	EXPECT_EQ(out.str(), "> args[0]=a\n> args[1]=b\\040c\n");
}

TEST(ArgParser, EditingAndCopy)
{
	ArgParser P = parse({"prog", "--range", "chr1", "--ranges", "chr2", "--ranges", "chr3", "in.bam"});
	ArgParser Q(P);
	// Erasing range must leave ranges alone although one name begins with the other, and the
	// replacement then puts one value in place of two.
	Q.eraseArg("range");
	Q.replaceArg("ranges", "R");
	EXPECT_FALSE(Q.argPresent("range"));
	EXPECT_EQ(Q("ranges"), std::vector<std::string>{"R"});
	EXPECT_EQ(Q.positionalargs, std::vector<std::string>{"in.bam"});
	// the source is untouched
	EXPECT_EQ(P("range"), std::vector<std::string>{"chr1"});
	EXPECT_EQ(P("ranges"), (std::vector<std::string>{"chr2", "chr3"}));
	// Edits do not rewrite the recorded command line, which keeps showing what was originally
	// given.
	EXPECT_EQ(Q.cmdline, P.cmdline);
}

TEST(ArgParser, WithoutDefinitions)
{
	// Without definitions the key is guessed from its shape. After one dash it is a single letter
	// and the rest is the value; after two dashes it ends before the first character that is not a
	// letter in these cases, so --abc5 gives abc and 5. The next word is not taken as a value: -x
	// stays empty, and the following double dash keeps its meaning.
	std::vector<char const *> argv = {"prog", "-l60", "--width=3", "--abc5", "-", "pat", "-x", "--", "-y"};
	ArgParser const P(static_cast<int>(argv.size()), argv.data());
	EXPECT_EQ(P("l"), std::vector<std::string>{"60"});
	EXPECT_EQ(P("width"), std::vector<std::string>{"=3"});
	EXPECT_EQ(P("abc"), std::vector<std::string>{"5"});
	EXPECT_EQ(P("x"), std::vector<std::string>{""});
	EXPECT_EQ(P.positionalargs, (std::vector<std::string>{"-", "pat", "-y"}));
	EXPECT_EQ(P.cmdline, "prog -l60 --width=3 --abc5 - pat -x -- -y");
}

TEST(ArgParser, UnsignedNumericValues)
{
	struct Case { std::vector<std::string> words; bool ok; uint64_t value; std::string shown; };
	// The last field is the text expected in the error message. It is empty for a repeated or
	// absent key, because neither offers a single value to show.
	std::vector<Case> const cases = {
		{{"prog", "--minlen", "60"}, true, 60, ""},
		{{"prog", "--minlen12k"}, true, 12288, ""},
		{{"prog", "--minlen", "3M"}, true, 3000000, ""},
		{{"prog", "--minlen", "12KB"}, false, 0, "12KB"},
		{{"prog", "--minlen", "-5"}, false, 0, "-5"},
		{{"prog", "--minlen", "x"}, false, 0, "x"},
		{{"prog", "--minlen", "99999999999999999999"}, false, 0, "99999999999999999999"},
		{{"prog", "--minlen", "1", "--minlen", "2"}, false, 0, ""},
		{{"prog"}, false, 0, ""},
	};
	for (auto const & C : cases)
	{
		ArgParser const P = parse(C.words);
		if (C.ok)
		{
			// Suffixes are understood here, so 12k gives 12 * 1024 = 12288.
			EXPECT_EQ(P.getUnsignedNumericArg("minlen"), C.value) << P.cmdline;
			continue;
		}
		try
		{
			P.getUnsignedNumericArg("minlen");
			ADD_FAILURE() << P.cmdline;
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			EXPECT_EQ(std::string(ex.what()), "ArgParser::getUnsignedNumericRestArg: cannot parse " + C.shown + " as unsigned numeric\n");
		}
	}
}
