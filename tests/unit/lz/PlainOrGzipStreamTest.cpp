#include <tarvic/lz/PlainOrGzipStream.hpp>
#include <tarvic/lz/GzipHeaderConstantsBase.hpp>
#include <tarvic/lz/GzipOutputStream.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/PosixFdInputStreamBuffer.hpp>
#include <tarvic/util/LineBuffer.hpp>

#include "LzTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <string>
#include <vector>

using tarvic::lz::PlainOrGzipStream;

namespace
{
	std::string gzipOf(std::string const & data)
	{
		std::ostringstream out;
		{
			tarvic::lz::GzipOutputStream gz(out, 4096, -1);
			gz.write(data.data(), data.size());
			gz.doTerminate();
		}
		return out.str();
	}

	// reads through the istream part (so its error handling takes part), in pieces
	std::string readAll(std::istream & in)
	{
		std::string all;
		char buf[777];
		while (in.read(buf, sizeof(buf)), in.gcount() > 0)
			all.append(buf, in.gcount());
		EXPECT_FALSE(in.bad());
		return all;
	}

	// what a plain-or-gzip stream with small buffers delivers from an in-memory input
	std::string throughStream(std::string const & input, bool & gzip)
	{
		std::istringstream in(input);
		PlainOrGzipStream S(in, 1000, 10);
		gzip = S.isGzip();
		return readAll(S);
	}
}

TEST(PlainOrGzipStream, DeliversPlainAndInflatedInput)
{
	std::string const text = lztest::textBytes(100000);
	std::string const a = lztest::textBytes(3000, 1);
	std::string const b = lztest::textBytes(5000, 2);

	struct Case { char const * name; std::string input; std::string expected; bool gzip; };
	std::vector<Case> const cases = {
		{"empty", "", "", false},
		{"one byte 1f", "\x1f", "\x1f", false},
		{"1f then other byte", "\x1fXYZ", "\x1fXYZ", false},
		{"8b 1f is not the magic", "\x8b\x1f", "\x8b\x1f", false},
		{"plain text", text, text, false},
		{"one gzip member", gzipOf(text), text, true},
		{"two gzip members", gzipOf(a) + gzipOf(b), a + b, true},
		{"empty gzip member between two", gzipOf(a) + gzipOf("") + gzipOf(b), a + b, true},
		// the mode is fixed by the first bytes: a member after plain text stays raw
		{"gzip after plain text", "plain" + gzipOf(a), "plain" + gzipOf(a), false},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		bool gzip = false;
		EXPECT_EQ(throughStream(c.input, gzip), c.expected);
		EXPECT_EQ(gzip, c.gzip);
	}
}

TEST(PlainOrGzipStream, MagicTestConsumesNothing)
{
	struct Case { std::string input; bool magic; };
	std::vector<Case> const cases = {{"", false}, {"\x1f", false}, {"\x1f\x8b", true}, {"\x1f\x8bzz", true}, {"ab", false}};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.input.size());
		std::istringstream in(c.input);
		EXPECT_EQ(tarvic::lz::GzipHeaderConstantsBase::checkGzipMagic(in), c.magic);
		// the end of input met by the test is not left in the stream
		EXPECT_TRUE(in.good());
		EXPECT_EQ(readAll(in), c.input);
	}

	// a stream already failed is not read and is taken as plain
	std::istringstream failed("\x1f\x8b rest");
	failed.setstate(std::ios::failbit);
	EXPECT_FALSE(tarvic::lz::GzipHeaderConstantsBase::checkGzipMagic(failed));
	failed.clear();
	EXPECT_EQ(readAll(failed), "\x1f\x8b rest");
}

// A file read through a descriptor buffer that refills one byte at a time: the test must put
// back a byte delivered by an earlier refill, also when the second read finds the end of file.
TEST(PlainOrGzipStream, MagicTestAcrossRefillsOfAFileBuffer)
{
	lztest::TempDir dir;
	std::string const text = "chr1\tx\tgene\n";
	struct Case { char const * name; std::string data; std::string expected; };
	std::vector<Case> const cases = {
		{"gzip", gzipOf(text), text},
		{"single 1f byte", "\x1f", "\x1f"},
		{"plain", text, text},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		lztest::writeFile(dir.file("f"), c.data);
		int const fd = ::open(dir.file("f").c_str(), O_RDONLY);
		ASSERT_GE(fd, 0);
		tarvic::aio::PosixFdInputStreamBuffer buffer(fd, true, dir.file("f"), 1);
		std::istream in(&buffer);
		PlainOrGzipStream S(in, 64 * 1024, 64 * 1024);
		EXPECT_EQ(readAll(S), c.expected);
	}
}

TEST(PlainOrGzipStream, ReadsFilesMadeByGzipAndBgzip)
{
	if (!lztest::haveTool("gzip") || !lztest::haveTool("bgzip"))
		GTEST_SKIP() << "gzip or bgzip not installed";
	lztest::TempDir dir;
	std::string const text = lztest::textBytes(300000);
	lztest::writeFile(dir.file("t"), text);
	ASSERT_EQ(lztest::run("cd '" + dir.path + "' && gzip -c t > t.gz && bgzip -c t > t.bgz && head -c 1000 t | gzip -c > two.gz && tail -c +1001 t | gzip -c >> two.gz"), 0);

	for (char const * name : {"t", "t.gz", "t.bgz", "two.gz"})
	{
		SCOPED_TRACE(name);
		tarvic::aio::InputStreamInstance file(dir.file(name));
		PlainOrGzipStream S(file, 64 * 1024, 64 * 1024);
		EXPECT_EQ(readAll(S), text);
	}
}

// A damaged member is an error from the read that meets it, through the line reader too, never
// an early end of the text.
TEST(PlainOrGzipStream, DamagedGzipIsAnError)
{
	std::string const text = lztest::textBytes(200000);
	std::string const good = gzipOf(text);
	std::string badCrc = good;
	badCrc[badCrc.size() - 8] ^= 1;

	struct Case { char const * name; std::string input; std::string message; };
	std::vector<Case> const cases = {
		{"wrong CRC", badCrc, "[E] gzip member is broken: CRC-32 of the data does not match the trailer\n"},
		{"cut member", good.substr(0, good.size() / 2), "[E] gzip member is truncated: input ended inside the compressed data\n"},
		{"cut second member", good + good.substr(0, good.size() - 3), "GzipHeader::getByte(): reached unexpected end of file (broken file?)\n"},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(orvanetest::thrownMessage([&]() {
			std::istringstream in(c.input);
			PlainOrGzipStream S(in, 64 * 1024, 64 * 1024);
			readAll(S);
		}, "none"), c.message);
		EXPECT_EQ(orvanetest::thrownMessage([&]() {
			std::istringstream in(c.input);
			PlainOrGzipStream S(in, 64 * 1024, 64 * 1024);
			tarvic::util::LineBuffer LB(S, 1);
			char const * a = nullptr;
			char const * e = nullptr;
			while (LB.getline(a, e)) {}
		}, "none"), c.message);
	}
}

TEST(PlainOrGzipStream, PutbackWithinTheKeptBytes)
{
	std::string const text = lztest::textBytes(5000);
	std::istringstream in(gzipOf(text));
	PlainOrGzipStream S(in, 100, 10);
	std::string got(150, '\0');
	S.read(&got[0], got.size());
	ASSERT_EQ(got, text.substr(0, 150));
	for (int i = 0; i < 10; ++i)
		ASSERT_TRUE(S.unget());
	EXPECT_EQ(readAll(S), text.substr(140));
}
