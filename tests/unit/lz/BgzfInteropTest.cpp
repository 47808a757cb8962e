// Our BGZF files checked by htslib's bgzip and by zcat; bgzip's files read by our reader.
#include <gtest/gtest.h>

#include <tarvic/lz/BgzfDeflate.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>
#include "LzTestSupport.hpp"

#include <fstream>
#include <iterator>

using namespace tarvic::lz;

namespace
{
	// A failed ASSERT returns from this helper only; the calling test records the failure and
	// carries on.
	void writeBgzf(std::string const & name, std::string const & data, int level)
	{
		std::ofstream out(name, std::ios::binary);
		BgzfDeflate<> writer(out, level, false);
		writer.write(data.data(), data.size());
		writer.addEOFBlock();
		out.flush();
		ASSERT_TRUE(out.good());
	}

	std::string readBgzf(std::string const & name)
	{
		std::ifstream in(name, std::ios::binary);
		BgzfInflateStream bgzf(in);
		return std::string(std::istreambuf_iterator<char>(bgzf), std::istreambuf_iterator<char>());
	}
}

TEST(BgzfInterop, BgzipAndZcatAcceptOurFiles)
{
	if (!lztest::haveTool("bgzip") || !lztest::haveTool("zcat"))
		GTEST_SKIP() << "bgzip or zcat not installed";
	lztest::TempDir dir;
	// Repeatable text followed by bytes that hardly compress, 400000 in all, so the file needs
	// several blocks of both kinds.
	std::string const data = lztest::textBytes(300000) + lztest::randomBytes(100000);
	for (int level : {-1, 0, 1, 9})
	{
		SCOPED_TRACE(level);
		// Adding 1 keeps a minus sign out of the name: levels -1, 0, 1 and 9 give ours0, ours1,
		// ours2 and ours10.
		std::string const f = dir.file("ours" + std::to_string(level + 1) + ".gz");
		writeBgzf(f, data, level);
		EXPECT_EQ(lztest::run("bgzip -t '" + f + "' 2>/dev/null"), 0);
		// zcat knows nothing of BGZF, so this shows that the blocks also decode as ordinary
		// concatenated gzip members.
		EXPECT_EQ(lztest::run("zcat '" + f + "' > '" + f + ".out'"), 0);
		EXPECT_EQ(lztest::readFile(f + ".out"), data);
	}
	std::string const empty = dir.file("empty.gz");
	// No data is written, only the end-of-file block, and bgzip has to accept that too.
	writeBgzf(empty, std::string(), -1);
	EXPECT_EQ(lztest::run("bgzip -t '" + empty + "' 2>/dev/null"), 0);
}

TEST(BgzfInterop, WeReadBgzipFiles)
{
	if (!lztest::haveTool("bgzip"))
		GTEST_SKIP() << "bgzip not installed";
	lztest::TempDir dir;
	std::string const data = lztest::textBytes(1000000) + lztest::randomBytes(200000);
	lztest::writeFile(dir.file("plain"), data);
	// Default settings, four compression threads, stored data and the strongest level; each round
	// overwrites b.gz.
	for (std::string const opts : {"", "-@4", "-l 0", "-l 9"})
	{
		SCOPED_TRACE(opts);
		std::string const f = dir.file("b.gz");
		ASSERT_EQ(lztest::run("bgzip -c " + opts + " '" + dir.file("plain") + "' > '" + f + "'"), 0);
		EXPECT_EQ(readBgzf(f), data);
	}
	// an empty input compressed by bgzip
	lztest::writeFile(dir.file("none"), "");
	ASSERT_EQ(lztest::run("bgzip -c '" + dir.file("none") + "' > '" + dir.file("none.gz") + "'"), 0);
	EXPECT_EQ(readBgzf(dir.file("none.gz")), "");
}
