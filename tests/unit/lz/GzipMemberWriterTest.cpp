#include "ExceptionMessage.hpp"
#include "LzTestSupport.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/BufferedGzipStream.hpp>
#include <tarvic/lz/GzipMemberWriter.hpp>

#include <zlib.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>

using tarvic::lz::GzipMemberWriter;

namespace
{
	std::string gunzip(std::string const & data)
	{
		std::istringstream in(data);
		tarvic::lz::BufferedGzipStream gz(in);
		return std::string(std::istreambuf_iterator<char>(gz), std::istreambuf_iterator<char>());
	}

	// number of gzip members in data, counted with zlib: inflate one member, start again on the rest
	uint64_t countMembers(std::string const & data)
	{
		uint64_t n = 0;
		uint64_t used = 0;
		std::string sink(1 << 16, '\0');
		while (used < data.size())
		{
			z_stream s{};
			if (inflateInit2(&s, 16 + 15) != Z_OK)
				return 0;
			s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + used));
			s.avail_in = static_cast<uInt>(data.size() - used);
			int r;
			do
			{
				s.next_out = reinterpret_cast<Bytef *>(&sink[0]);
				s.avail_out = static_cast<uInt>(sink.size());
				r = inflate(&s, Z_NO_FLUSH);
			} while (r == Z_OK);
			used += s.total_in;
			inflateEnd(&s);
			if (r != Z_STREAM_END)
				return 0;
			++n;
		}
		return n;
	}

	// a stream buffer that takes the first limit bytes and then fails
	struct LimitedBuf : public std::streambuf
	{
		uint64_t limit;
		std::string taken;
		explicit LimitedBuf(uint64_t rlimit) : limit(rlimit) {}
		std::streamsize xsputn(char const * p, std::streamsize n) override
		{
			if (taken.size() + n > limit)
				return 0;
			taken.append(p, n);
			return n;
		}
		int_type overflow(int_type c) override
		{
			if (traits_type::eq_int_type(c, traits_type::eof()))
				return traits_type::not_eof(c);
			char const ch = traits_type::to_char_type(c);
			return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
		}
	};
}

TEST(GzipMemberWriter, RoundTripsOneMemberPerBlock)
{
	uint64_t const bs = 1000;
	// (data size, sizes of the write calls): empty, partial, exactly full, full plus one, several
	// blocks in one call, many small calls
	struct Case
	{
		uint64_t size;
		uint64_t piece;
	} const cases[] = {{0, 1}, {1, 1}, {999, 7}, {1000, 1000}, {1001, 1000}, {3017, 3017}, {25000, 13}, {40000, 40000}};
	// 0: no worker, the producer compresses
	for (uint64_t maxqueued : {0, 1, 4})
		for (auto const & C : cases)
		{
			SCOPED_TRACE("size " + std::to_string(C.size) + " piece " + std::to_string(C.piece) + " queue " + std::to_string(maxqueued));
			std::string const data = (C.size % 2) ? lztest::randomBytes(C.size) : lztest::textBytes(C.size);
			std::ostringstream out;
			GzipMemberWriter W(out, 1, bs, maxqueued);
			for (uint64_t p = 0; p < data.size(); p += C.piece)
				W.write(data.data() + p, std::min<uint64_t>(C.piece, data.size() - p));
			ASSERT_TRUE(W.finish());
			uint64_t const want = C.size ? (C.size + bs - 1) / bs : 1;
			EXPECT_EQ(W.getMembers(), want);
			EXPECT_EQ(gunzip(out.str()), data);
			EXPECT_EQ(countMembers(out.str()), want);
		}
}

TEST(GzipMemberWriter, GzipAcceptsTheFile)
{
	if (!lztest::haveTool("gzip"))
		GTEST_SKIP() << "gzip not installed";
	lztest::TempDir dir;
	std::string const data = lztest::textBytes(300000) + lztest::randomBytes(70000);
	for (uint64_t size : {static_cast<uint64_t>(data.size()), uint64_t(0)})
	{
		{
			std::ofstream out(dir.file("m.gz"), std::ios::binary);
			GzipMemberWriter W(out);
			W.write(data.data(), size);
			ASSERT_TRUE(W.finish());
		}
		EXPECT_EQ(lztest::run("gzip -t '" + dir.file("m.gz") + "'"), 0);
		ASSERT_EQ(lztest::run("gzip -dc '" + dir.file("m.gz") + "' > '" + dir.file("m") + "'"), 0);
		EXPECT_EQ(lztest::readFile(dir.file("m")), data.substr(0, size));
	}
}

TEST(GzipMemberWriter, WriteFailuresAreReportedByFinish)
{
	std::string const data = lztest::randomBytes(200000);
	// failing from the start, after the first member, and only at the last member
	for (uint64_t limit : {uint64_t(0), uint64_t(1100), uint64_t(190000)})
	for (uint64_t maxqueued : {0, 1})
	{
		SCOPED_TRACE("limit " + std::to_string(limit) + " queue " + std::to_string(maxqueued));
		LimitedBuf buf(limit);
		std::ostream out(&buf);
		GzipMemberWriter W(out, 1, 1000, maxqueued);
		// many more blocks than the queue holds: the producer must not wait for a dead writer
		for (uint64_t p = 0; p < data.size(); p += 100)
			W.write(data.data() + p, 100);
		EXPECT_FALSE(W.finish());
		EXPECT_FALSE(W.finish());
		EXPECT_LT(W.getMembers(), 200u);
	}

	EXPECT_EQ(orvanetest::thrownMessage([]() { std::ostringstream o; GzipMemberWriter W(o, 13); }, "none"),
		"GzipMemberWriter: unsupported compression level 13 (use 0 to 12)\n");
}

TEST(GzipMemberWriter, DestroyedWithoutFinishStops)
{
	// the last 500 bytes never leave the producer
	std::string const data = lztest::randomBytes(100500);
	std::ostringstream out;
	{
		GzipMemberWriter W(out, 1, 1000, 2);
		W.write(data.data(), data.size());
	}
	// whatever was written is whole members holding a prefix of the data
	std::string const got = gunzip(out.str());
	EXPECT_EQ(got, data.substr(0, got.size()));
	EXPECT_LT(got.size(), data.size());
}

TEST(GzipMemberWriter, EveryMemberRecordsItsSize)
{
	std::string const all = lztest::textBytes(30000) + lztest::randomBytes(20000);
	struct Case { int level; uint64_t bs; uint64_t size; } const cases[] = {
		{1, 1000, all.size()}, {1, 65536, all.size()}, {1, 100000, all.size()}, {0, 7000, all.size()}, {12, 7000, all.size()}, {0, 10, 0}, {12, 10, 0}};
	for (auto const & C : cases)
	{
		SCOPED_TRACE("level " + std::to_string(C.level) + ", block size " + std::to_string(C.bs) + ", " + std::to_string(C.size) + " bytes");
		std::string const data = all.substr(0, C.size);
		uint64_t const bs = C.bs;
		std::ostringstream out;
		GzipMemberWriter W(out, C.level, bs, 2);
		W.write(data.data(), data.size());
		ASSERT_TRUE(W.finish());
		std::string const gz = out.str();

		// walking the file by the size fields meets a member header at every step and the end
		uint64_t n = 0;
		uint64_t p = 0;
		while (p < gz.size())
		{
			ASSERT_LE(p + 20, gz.size());
			std::string const head = gz.substr(p, 16);
			EXPECT_EQ(head.substr(0, 4), std::string("\x1f\x8b\x08\x04", 4));
			EXPECT_EQ(head.substr(10, 6), std::string("\x08\x00MS\x04\x00", 6));
			uint64_t size = 0;
			for (unsigned int i = 4; i--;)
				size = (size << 8) | static_cast<uint8_t>(gz[p + 16 + i]);
			ASSERT_GT(size, 20u);
			ASSERT_LE(p + size, gz.size());
			EXPECT_EQ(countMembers(gz.substr(p, size)), 1u) << "member " << n;
			p += size;
			++n;
		}
		EXPECT_EQ(p, gz.size());
		EXPECT_EQ(n, W.getMembers());
		EXPECT_EQ(n, data.empty() ? 1 : (data.size() + bs - 1) / bs);
		EXPECT_TRUE(gunzip(gz) == data);
	}

	EXPECT_EQ(orvanetest::thrownMessage([]() { std::ostringstream o; GzipMemberWriter W(o, 1, (64 << 20) + 1); }, "none"),
		"GzipMemberWriter: block size 67108865 is above the largest of 67108864\n");
}
