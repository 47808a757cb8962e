/*
 * Tests the splitting of a line into fields that are kept as pairs of offsets, not as copies of
 * the text. A caller parses a range first and then asks for fields by index, passing the base
 * pointer again each time, so the text must still exist at that point. The helpers collect all
 * fields of a line as strings, or the message of the error it raises. Further tests cover
 * appending, storage shared between entries, and the exact error texts.
 */
#include <tarvic/util/TabEntry.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvic::util::TabEntry;
// Separator, quote and escape character, in this order. TabEntry<'\t'> below also keeps a quoted
// tab together, so the double quote is the default.
typedef TabEntry<'_', '"', '\\'> UEntry;

namespace
{
	template<typename entry_type>
	std::vector<std::string> fields(entry_type const & T, std::string const & s)
	{
		std::vector<std::string> V;
		for (uint64_t i = 0; i < T.size(); ++i)
			V.push_back(T.getString(i, s.c_str()));
		return V;
	}

	template<typename entry_type = UEntry>
	std::vector<std::string> split(std::string const & s)
	{
		entry_type T;
		T.parse(s.c_str(), s.c_str(), s.c_str() + s.size());
		return fields(T, s);
	}

	std::string errorOf(std::string const & s)
	{
		try
		{
			split(s);
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			return ex.what();
		}
		return "(no error)";
	}
}

TEST(TabEntry, Splitting)
{
	struct Case { std::string text; std::vector<std::string> fields; };
	// A separator ends a field, so a trailing one adds none. Inside quotes or after an escape it
	// does not split, and quotes and escapes stay in the field's text. In the case starting with
	// x, the escaped quote does not close the string, so the only split is before z.
	std::vector<Case> const cases = {
		{"", {}},
		{"12", {"12"}},
		{"12_34", {"12", "34"}},
		{"12__34", {"12", "", "34"}},
		{"12_", {"12"}},
		{"_", {""}},
		{"_12", {"", "12"}},
		{"__", {"", ""}},
		{"\"a_b\"_c", {"\"a_b\"", "c"}},
		{"a\\_b", {"a\\_b"}},
		{"x\"a\\\"_b\"y_z", {"x\"a\\\"_b\"y", "z"}},
		{"\"\"", {"\"\""}},
	};
	for (auto const & C : cases)
		EXPECT_EQ(split(C.text), C.fields) << C.text;

	EXPECT_EQ(split<TabEntry<'\t'> >("a\tb c\t\"x\ty\""), (std::vector<std::string>{"a", "b c", "\"x\ty\""}));
	EXPECT_EQ(split<TabEntry<','> >("a,b,"), (std::vector<std::string>{"a", "b"}));
}

TEST(TabEntry, SplittingErrors)
{
	EXPECT_EQ(errorOf("a_\"b_c"), "[E] found end of line within string\n");
	EXPECT_EQ(errorOf("\""), "[E] found end of line within string\n");
	EXPECT_EQ(errorOf("ab\\"), "[E] found incomplete escape sequence\n");
	// Inside an open string the incomplete escape is reported rather than the missing quote.
	EXPECT_EQ(errorOf("\"ab\\"), "[E] found incomplete escape sequence\n");
}

TEST(TabEntry, OffsetsBaseResetAndAppend)
{
	std::string const s = "xxab_cd";
	UEntry T(0);
	// offsets are relative to the base, which need not be the start of the parsed range
	T.parse(s.c_str(), s.c_str() + 2, s.c_str() + s.size());
	ASSERT_EQ(T.size(), 2u);
	// Offsets are half open: "ab" covers 2 and 3, the separator sits at 4, and "cd" is [5,7).
	EXPECT_EQ(T[0], UEntry::field_type(2, 4));
	EXPECT_EQ(T[1], UEntry::field_type(5, 7));
	EXPECT_EQ(T.get(1, s.c_str()).first, s.c_str() + 5);

	std::string const t = "ef_gh_ij";
	// With false the two earlier fields stay and three are added. Fields 0 and 1 are still offsets
	// into s, fields 2 to 4 into t, so each needs its own base.
	T.parse(t.c_str(), t.c_str(), t.c_str() + t.size(), false);
	ASSERT_EQ(T.size(), 5u);
	EXPECT_EQ(T[2], UEntry::field_type(0, 2));
	EXPECT_EQ(T.getString(4, t.c_str()), "ij");

	T.parse(t.c_str(), t.c_str(), t.c_str() + t.size(), true);
	EXPECT_EQ(fields(T, t), (std::vector<std::string>{"ef", "gh", "ij"}));
}

TEST(TabEntry, SharedAndOutsideArrays)
{
	UEntry::array_type outside;
	std::string const s = "1_2_3";
	// The 4 is the index in the outside array where this entry's fields begin; three fields fill 4
	// to 6, hence a size of at least 7.
	TabEntry<'_'> A(outside, 4);
	A.parse(s.c_str(), s.c_str(), s.c_str() + s.size());
	EXPECT_EQ(A.size(), 3u);
	EXPECT_GE(outside.size(), 7u);
	EXPECT_EQ(outside[4], UEntry::field_type(0, 1));

	// a copy shares the array and reads the same fields
	TabEntry<'_'> B(A);
	EXPECT_EQ(fields(B, s), (std::vector<std::string>{"1", "2", "3"}));

	TabEntry<'_'> C;
	C = A;
	EXPECT_EQ(C.size(), 3u);
	EXPECT_EQ(C.getParsed<uint64_t>(2, s.c_str()), 3u);
}

TEST(TabEntry, IndexAndParseErrors)
{
	std::string const s = "12_x_ 7_-3";
	UEntry T;
	T.parse(s.c_str(), s.c_str(), s.c_str() + s.size());
	ASSERT_EQ(T.size(), 4u);
	EXPECT_EQ(T.getParsed<uint64_t>(0, s.c_str()), 12u);
	// A leading blank is accepted, while the trailing one tested below is an error.
	EXPECT_EQ(T.getParsed<uint64_t>(2, s.c_str()), 7u);
	EXPECT_EQ(T.getParsed<int64_t>(3, s.c_str()), -3);

	auto message = [&](auto f) -> std::string {
		try
		{
			f();
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			return ex.what();
		}
		return "(no error)";
	};
	EXPECT_EQ(message([&] { T.getParsed<uint64_t>(1, s.c_str()); }), "[E] TabEntry<>::getParsed: unable to parse x\n");
	// A negative number must be refused for an unsigned type instead of wrapping to a huge value.
	EXPECT_EQ(message([&] { T.getParsed<uint64_t>(3, s.c_str()); }), "[E] TabEntry<>::getParsed: unable to parse -3\n");
	EXPECT_EQ(message([&] { T[4]; }), "[E] TabEntry<>::operator[4]: argument is out of range [0,4)\n");
	// getString reports an index error under the name of operator[], whereas getParsed has its own
	// text and appends the line if the entry has any fields.
	EXPECT_EQ(message([&] { T.getString(9, s.c_str()); }), "[E] TabEntry<>::operator[9]: argument is out of range [0,4)\n");
	EXPECT_EQ(message([&] { T.getParsed<uint64_t>(4, s.c_str()); }),
		"[E] TabEntry<>::getParsed[4]: argument is out of range [0,4)\n[E] 12_x_ 7_-3\n");

	UEntry E;
	EXPECT_EQ(message([&] { E.getParsed<uint64_t>(0, s.c_str()); }), "[E] TabEntry<>::getParsed[0]: argument is out of range [0,0)\n");
	// 12 followed by a blank is not consumed whole
	std::string const u = "12 _";
	T.parse(u.c_str(), u.c_str(), u.c_str() + u.size());
	EXPECT_EQ(message([&] { T.getParsed<uint64_t>(0, u.c_str()); }), "[E] TabEntry<>::getParsed: unable to parse 12 \n");
}
