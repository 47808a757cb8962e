#include <tarvic/util/LineBuffer.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using tarvic::util::LineBuffer;

namespace
{
	// All lines of a text, read through a buffer of the given initial size.
	std::vector<std::string> lines(std::string const & text, uint64_t size)
	{
		std::istringstream in(text);
		LineBuffer LB(in, size);
		std::vector<std::string> V;
		char const * a;
		char const * e;
		while (LB.getline(a, e))
		{
			EXPECT_EQ(*e, '\n');
			V.emplace_back(a, e);
		}
		EXPECT_FALSE(LB.getline(a, e));
		return V;
	}

	// A stream buffer that delivers its text and then reports an error instead of end of file.
	struct FailingBuf : public std::streambuf
	{
		std::string text;
		explicit FailingBuf(std::string const & t) : text(t) { setg(text.data(), text.data(), text.data() + text.size()); }
		int_type underflow() override { throw std::runtime_error("device error"); }
	};
}

TEST(LineBuffer, LinesAcrossBufferSizes)
{
	typedef std::vector<std::string> V;
	std::string const longline(1000, 'x');
	struct { std::string text; V expect; } const cases[] = {
		{"a\nb", {"a", "b"}},
		{"a\n", {"a"}},
		{"", {}},
		{"\n", {""}},
		{"\n\nz\n\n", {"", "", "z", ""}},
		{"one\ntwo\nthree", {"one", "two", "three"}},
		{"@HD\tVN:1.6\n" + longline + "\nend", {"@HD\tVN:1.6", longline, "end"}},
		{longline, {longline}},
	};
	for (uint64_t size : {1ull, 2ull, 3ull, 7ull, 64ull, 65536ull})
		for (auto const & c : cases)
			EXPECT_EQ(lines(c.text, size), c.expect) << "buffer size " << size << ", text of length " << c.text.size();
}

TEST(LineBuffer, PutbackReturnsTheLineAgain)
{
	for (uint64_t size : {1ull, 4ull, 1024ull})
	{
		std::istringstream in("@HD\nfirst\nlast");
		LineBuffer LB(in, size);
		char const * a;
		char const * e;
		ASSERT_TRUE(LB.getline(a, e));
		ASSERT_TRUE(LB.getline(a, e));
		EXPECT_EQ(std::string(a, e), "first");
		LB.putback(a);
		ASSERT_TRUE(LB.getline(a, e));
		EXPECT_EQ(std::string(a, e), "first");
		ASSERT_TRUE(LB.getline(a, e));
		EXPECT_EQ(std::string(a, e), "last");
		// the last line, which had no line end, can be put back too
		LB.putback(a);
		ASSERT_TRUE(LB.getline(a, e));
		EXPECT_EQ(std::string(a, e), "last");
		EXPECT_FALSE(LB.getline(a, e));
	}
}

TEST(LineBuffer, InputErrorsAreNotEndOfFile)
{
	std::string const msg = "tarvic::util::LineBuffer: input error\n";

	std::istringstream in("abc\n");
	try
	{
		LineBuffer LB(in, 0);
		ADD_FAILURE() << "size 0 accepted";
	}
	catch (tarvic::exception::TarvicException const & e)
	{
		EXPECT_EQ(std::string(e.what()), msg);
	}

	// a stream that fails mid-way (badbit, no eof): the lines before the failure, then the error
	FailingBuf buf("line1\npartial");
	std::istream fin(&buf);
	LineBuffer LB(fin, 4);
	char const * a;
	char const * e;
	ASSERT_TRUE(LB.getline(a, e));
	EXPECT_EQ(std::string(a, e), "line1");
	try
	{
		LB.getline(a, e);
		ADD_FAILURE() << "failed stream taken as end of input";
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_EQ(std::string(ex.what()), msg);
	}
}
