/*
 * Tests the MD5 functions against known digests and the md5sum tool, then the callback that hashes
 * BGZF output while it is written. md5hex() feeds data in pieces of a chosen size and formats the
 * digest as hex, which makes it the reference for the callback as well. The callback is registered
 * with a BgzfDeflate writer or called directly, and its digest is taken after the last block.
 */
#include <gtest/gtest.h>

#include <tarvic/md5/MD5.hpp>
#include <tarvic/lz/BgzfDeflate.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>
#include "LzTestSupport.hpp"

#include <fstream>

namespace
{
	std::string md5hex(std::string const & data, uint64_t piece)
	{
		md5_state_t st;
		md5_init(&st);
		for (uint64_t p = 0; p < data.size(); p += piece)
			md5_append(&st, reinterpret_cast<md5_byte_t const *>(data.data() + p), static_cast<int>(std::min<uint64_t>(piece, data.size() - p)));
		md5_byte_t d[16];
		md5_finish(&st, d);
		// 32 digits and a terminator. Each snprintf writes two digits and a zero byte, which the
		// next one overwrites.
		char buf[33];
		for (int i = 0; i < 16; ++i)
			std::snprintf(buf + 2 * i, 3, "%02x", d[i]);
		return std::string(buf, 32);
	}
}

TEST(MD5, RfcTestSuite)
{
	std::vector<std::pair<std::string, std::string>> const cases = {
		{"", "d41d8cd98f00b204e9800998ecf8427e"},
		{"a", "0cc175b9c0f1b6a831c399e269772661"},
		{"abc", "900150983cd24fb0d6963f7d28e17f72"},
		{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
		{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
		{"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
	};
	// MD5 works on 64-byte blocks, so the pieces lie below, at and above that size; the 80-byte
	// input spans two blocks.
	for (auto const & [in, out] : cases)
		for (uint64_t piece : {1, 7, 64, 1000})
			EXPECT_EQ(md5hex(in, piece), out) << in << " in pieces of " << piece;
}

TEST(MD5, AgreesWithMd5sumAcrossChunkBoundaries)
{
	if (!lztest::haveTool("md5sum"))
		GTEST_SKIP() << "md5sum not installed";
	lztest::TempDir dir;
	// Padding needs at least 9 bytes, so 55 is the largest size that fits one block (55 + 9 = 64)
	// and 56 spills into a second.
	for (uint64_t n : {55, 56, 63, 64, 65, 100000})
	{
		std::string const data = lztest::randomBytes(n, static_cast<uint32_t>(n));
		lztest::writeFile(dir.file("d"), data);
		ASSERT_EQ(lztest::run("md5sum < '" + dir.file("d") + "' | cut -c1-32 > '" + dir.file("m") + "'"), 0);
		// cut ends its line with a newline, so one is added to the digest here.
		EXPECT_EQ(md5hex(data, 13) + "\n", lztest::readFile(dir.file("m"))) << n;
	}
}

TEST(BgzfDeflateOutputCallbackMD5, SideFileEqualsMd5sumOfTheFile)
{
	if (!lztest::haveTool("md5sum"))
		GTEST_SKIP() << "md5sum not installed";
	lztest::TempDir dir;
	for (uint64_t n : {0, 200000})
	{
		SCOPED_TRACE(n);
		std::string const bgzf = dir.file("out.gz");
		// Declared outside the inner scope because the digest is saved after the writer is gone
		// and the file is closed.
		tarvic::lz::BgzfDeflateOutputCallbackMD5 md5;
		{
			std::ofstream out(bgzf, std::ios::binary);
			tarvic::lz::BgzfDeflate<> writer(out, -1, false);
			// Registered before the first write, since a block written earlier would be absent
			// from the digest.
			writer.registerBlockOutputCallback(&md5);
			std::string const data = lztest::textBytes(n);
			writer.write(data.data(), data.size());
			writer.addEOFBlock();
		}
		md5.saveDigestAsFile(dir.file("out.gz.md5"));
		ASSERT_EQ(lztest::run("md5sum < '" + bgzf + "' | cut -c1-32 | tr -d '\\n' > '" + dir.file("m") + "'"), 0);
		std::string const side = lztest::readFile(dir.file("out.gz.md5"));
		EXPECT_EQ(side, lztest::readFile(dir.file("m")));
		EXPECT_EQ(side.size(), 32u);
		EXPECT_EQ(side.find_first_not_of("0123456789abcdef"), std::string::npos);
	}
	// an empty file is the end block alone
	tarvic::lz::BgzfDeflateOutputCallbackMD5 eofonly;
	std::string const eof = tarvic::lz::BgzfDeflateBase::getEOFBlock();
	// The last two arguments are the compressed bytes, and only they enter the digest; the
	// uncompressed side may be null with size 0.
	eofonly(nullptr, 0, reinterpret_cast<uint8_t const *>(eof.data()), eof.size());
	EXPECT_EQ(eofonly.getDigest(), md5hex(eof, 28));
}

TEST(BgzfDeflateOutputCallbackMD5, DigestIsFixedOnceAskedFor)
{
	tarvic::lz::BgzfDeflateOutputCallbackMD5 md5;
	uint8_t const data[3] = {'a', 'b', 'c'};
	md5(nullptr, 0, data, 3);
	std::string const first = md5.getDigest();
	EXPECT_EQ(first, "900150983cd24fb0d6963f7d28e17f72");
	// Data that arrives after getDigest() must leave the digest as it was, both when asked for
	// again and when saved.
	md5(nullptr, 0, data, 3);
	EXPECT_EQ(md5.getDigest(), first);
	std::ostringstream out;
	md5.saveDigest(out);
	EXPECT_EQ(out.str(), first);
	// A file that cannot be created must raise an exception, or the missing digest would go
	// unnoticed.
	EXPECT_THROW(md5.saveDigestAsFile("/nonexistent-dir/x.md5"), tarvic::exception::TarvicException);
}
