/*
 * Checks streams that work on a caller's char array or merely count bytes, using their ordinary
 * iostream interface. Each test looks at the edges: end of range, one byte too many, and bytes
 * still buffered.
 */
#include <tarvic/aio/CharArrayInputStream.hpp>
#include <tarvic/aio/CharArrayOutputStream.hpp>
#include <tarvic/aio/CountOutputStream.hpp>
#include <gtest/gtest.h>
#include <string>

using namespace tarvic::aio;

TEST(CharArrayStreams, InputReadsTheRangeAndSeeks)
{
	// The array holds seven bytes; the range of six leaves out the terminating zero.
	char data[] = "abcdef";
	CharArrayInputStream in(&data[0], &data[0] + 6);
	std::string w;
	in >> w;
	EXPECT_EQ(w, "abcdef");
	EXPECT_TRUE(in.eof());
	in.clear();
	in.seekg(2);
	EXPECT_EQ(in.get(), 'c');
	in.seekg(-1, std::ios::end);
	EXPECT_EQ(in.get(), 'f');
	EXPECT_EQ(in.get(), std::char_traits<char>::eof());
	CharArrayInputStream empty(&data[0], &data[0]);
	EXPECT_EQ(empty.get(), std::char_traits<char>::eof());
}

TEST(CharArrayStreams, OutputFailsOneBytePastTheEnd)
{
	char data[4] = {0};
	{
		CharArrayOutputStream out(&data[0], &data[0] + 4);
		out.write("wxyz", 4);
		out.flush();
		EXPECT_TRUE(out.good());
		EXPECT_EQ(std::string(data, 4), "wxyz");
		out.put('!');
		EXPECT_FALSE(out.good());
	}
	{
		CharArrayOutputStream out(&data[0], &data[0] + 4);
		out.write("12345", 5);
		EXPECT_FALSE(out.good());
		// Of the five bytes only the four that fit are counted, although the stream has failed.
		EXPECT_EQ(out.getWritten(), 4u);
	}
}

TEST(CountOutputStream, CountsAfterFlush)
{
	CountOutputStream out;
	out << "abc";
	// The three bytes still sit in the stream's buffer, so a count is only exact after a flush.
	EXPECT_EQ(out.getCount(), 0u);
	out.flush();
	EXPECT_EQ(out.getCount(), 3u);
	std::string const big(1000, 'x');
	out.write(big.data(), big.size());
	for (int i = 0; i < 17; ++i)
		out.put('y');
	out.flush();
	EXPECT_EQ(out.getCount(), 3u + 1000u + 17u);
	EXPECT_TRUE(out.good());
}
