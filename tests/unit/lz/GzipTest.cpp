/*
 * Tests the zlib-based gzip classes in both directions: GzipOutputStream writes,
 * BufferedGzipStream and GzipStream read. gzipOf() and gunzip() run the library's own code, while
 * rawDeflate(), le32() and member() assemble members by hand from zlib calls, so that the reader
 * is also tested on input the library did not write. Broken variants are made by editing such
 * members, and errorOf() captures the message they cause. The last test exchanges files with the
 * gzip tool.
 */
#include "ExceptionMessage.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/BufferedGzipStream.hpp>
#include <tarvic/lz/GzipOutputStream.hpp>
#include <tarvic/lz/GzipStream.hpp>
#include <tarvic/lz/BgzfDeflate.hpp>
#include "LzTestSupport.hpp"

#include <zlib.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using namespace tarvic::lz;

namespace
{
	std::string gzipOf(std::string const & data, int level = -1, uint64_t bufsize = 64 * 1024)
	{
		std::ostringstream out;
		{
			GzipOutputStream gz(out, bufsize, level);
			gz.write(data.data(), data.size());
			gz.doTerminate();
		}
		return out.str();
	}

	std::string gunzip(std::string const & data, uint64_t bufsize = 64 * 1024)
	{
		std::istringstream in(data);
		// The one size serves as both buffer arguments, so a small value stresses both sides at
		// once.
		BufferedGzipStream gz(in, bufsize, bufsize);
		return std::string(std::istreambuf_iterator<char>(gz), std::istreambuf_iterator<char>());
	}

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no error"); }

	// raw deflate of data (zlib, independent of our writer)
	std::string rawDeflate(std::string const & data)
	{
		z_stream s{};
		// Negative window bits make zlib emit bare deflate data without its own header and
		// trailer, which member() then supplies in gzip form.
		deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
		// With room for the worst case, the single deflate call with Z_FINISH can complete; a
		// smaller buffer would need a loop.
		std::string out(compressBound(data.size()) + 64, '\0');
		s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
		s.avail_in = data.size();
		s.next_out = reinterpret_cast<Bytef *>(&out[0]);
		s.avail_out = out.size();
		deflate(&s, Z_FINISH);
		out.resize(s.total_out);
		deflateEnd(&s);
		return out;
	}

	std::string le32(uint32_t v)
	{
		std::string s(4, '\0');
		// Lowest byte first, as the gzip trailer wants it: 0x12345678 becomes 78 56 34 12.
		for (int i = 0; i < 4; ++i)
			s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
		return s;
	}

	std::string member(std::string const & header, std::string const & data)
	{
		return header + rawDeflate(data) + le32(crc32(0, reinterpret_cast<Bytef const *>(data.data()), data.size())) + le32(data.size());
	}

	// The explicit length is needed because the header contains zero bytes, at which a plain C
	// string would end. The flag byte is 0, so the deflate data starts right at offset 10.
	std::string const simpleHeader("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
}

TEST(Gzip, RoundTrips)
{
	// Covers no data, one byte, compressible and incompressible data, and a 3 MiB run that shrinks
	// to far less than one buffer but expands over many.
	std::vector<std::string> const inputs = {
		std::string(), "x", lztest::textBytes(100000), lztest::randomBytes(300000), std::string(3 * 1024 * 1024, 'z')};
	for (int level : {-1, 0, 1, 9})
		for (auto const & data : inputs)
		{
			SCOPED_TRACE(std::to_string(level) + " " + std::to_string(data.size()));
			std::string const gz = gzipOf(data, level);
			EXPECT_EQ(gunzip(gz), data);
			// Buffers of 100 bytes force many refills, so state has to survive from one to the
			// next.
			EXPECT_EQ(gunzip(gz, 100), data);
		}
	// an empty member is header, empty deflate data, CRC 0 and length 0
	std::string const empty = gzipOf(std::string());
	EXPECT_EQ(empty.substr(0, 10), simpleHeader);
	EXPECT_EQ(empty.substr(empty.size() - 8), std::string(8, '\0'));
}

TEST(Gzip, ReadsMultipleMembersAndOptionalHeaderFields)
{
	std::string const a = lztest::textBytes(70000, 1), b = lztest::textBytes(5, 2), c = lztest::textBytes(200000, 3);
	// FEXTRA, FNAME, FCOMMENT, FHCRC all set
	std::string const fancy = std::string("\x1f\x8b\x08\x1e\x01\x02\x03\x04\x02\x03", 10) + std::string("\x04\x00" "abcd", 6) +
		std::string("name.txt\0", 9) + std::string("a comment\0", 10) + std::string("\x12\x34", 2);
	// The flag byte 0x1e is 2 + 4 + 8 + 16, one bit for each optional field. If the reader skipped
	// one wrongly, it would start inflating at the wrong byte. The empty third member must not be
	// taken for the end of the input.
	EXPECT_EQ(gunzip(member(simpleHeader, a) + member(fancy, b) + member(simpleHeader, "") + member(simpleHeader, c)), a + b + c);
	EXPECT_EQ(gunzip(""), "");
	// unknown flag bits and XFL values only warn
	std::string const odd("\x1f\x8b\x08\x20\x00\x00\x00\x00\x07\x03", 10);
	EXPECT_EQ(gunzip(member(odd, b)), b);
	// our BGZF files are multi-member gzip files
	std::ostringstream bgzf;
	{
		BgzfDeflate<> writer(bgzf, -1, false);
		writer.write(c.data(), c.size());
		writer.addEOFBlock();
	}
	// The end block is an empty gzip member, so it adds nothing to the output.
	EXPECT_EQ(gunzip(bgzf.str()), c);
}

TEST(Gzip, BrokenInputIsAnError)
{
	std::string const data = lztest::textBytes(50000);
	std::string const good = member(simpleHeader, data);
	std::string badCrc = good;
	// The trailer is the last 8 bytes: CRC-32 at size - 8, length at size - 4. Flipping one bit in
	// each field separately shows that both are checked.
	badCrc[badCrc.size() - 8] ^= 1;
	std::string badLen = good;
	badLen[badLen.size() - 4] ^= 1;
	std::string badData = good;
	// The header takes offsets 0 to 9, so this damages the third and fourth bytes of the deflate
	// data.
	badData[12] ^= 0x55;
	badData[13] ^= 0x55;

	struct Case { char const * name; std::string input; std::string message; };
	std::vector<Case> const cases = {
		{"not gzip", "hello world", "GzipHeader::init(): file starts with non GZIP magic, expected 1f:8b got 68:65\n"},
		{"garbage after a member", good + "garbage", "GzipHeader::init(): file starts with non GZIP magic, expected 1f:8b got 67:61\n"},
		{"unknown method", std::string("\x1f\x8b\x07\x00", 4) + good.substr(4), "GzipHeader::init(): unknown compression method 7\n"},
		{"cut header", good.substr(0, 6), "GzipHeader::getByte(): reached unexpected end of file (broken file?)\n"},
		{"cut second header", good + good.substr(0, 5), "GzipHeader::getByte(): reached unexpected end of file (broken file?)\n"},
		{"cut data", good.substr(0, good.size() / 2), "[E] gzip member is truncated: input ended inside the compressed data\n"},
		{"cut trailer", good.substr(0, good.size() - 3), "GzipHeader::getByte(): reached unexpected end of file (broken file?)\n"},
		{"wrong CRC", badCrc, "[E] gzip member is broken: CRC-32 of the data does not match the trailer\n"},
		{"wrong length", badLen, "[E] gzip member is broken: length of the data does not match the trailer\n"},
	};
	// The magic messages show the two bytes found, in hex: "he" is 68:65 and "ga" from "garbage"
	// is 67:61.
	for (auto const & c : cases)
		EXPECT_EQ(errorOf([&]() { gunzip(c.input); }), c.message) << c.name;

	std::string const corrupt = errorOf([&]() { gunzip(badData); });
	// Only the start of the message is compared, since the output size that follows depends on how
	// far inflate got.
	EXPECT_EQ(corrupt.rfind("Inflate::fillBuffer(): zlib state clobbered after inflate(), state is Z_DATA_ERROR output size ", 0), 0u) << corrupt;
}

TEST(Gzip, GzipStreamReadReportsCounts)
{
	std::string const data = lztest::textBytes(10000);
	std::istringstream in(member(simpleHeader, data));
	GzipStream gz(in);
	std::string buf(6000, '\0');
	EXPECT_EQ(gz.read(&buf[0], 6000), 6000u);
	EXPECT_EQ(gz.gcount(), 6000u);
	// 10000 bytes in reads of 6000 give 6000, 4000 and then 0. The short read overwrites only the
	// first 4000 bytes of buf.
	EXPECT_EQ(gz.read(&buf[0], 6000), 4000u);
	EXPECT_EQ(buf.substr(0, 4000), data.substr(6000));
	EXPECT_EQ(gz.read(&buf[0], 6000), 0u);
	EXPECT_EQ(gz.total(), 10000u);
}

TEST(Gzip, FlushMakesAValidPrefix)
{
	std::ostringstream out;
	std::string const first = lztest::textBytes(30000, 8);
	GzipOutputStream gz(out, 4096, -1);
	gz.write(first.data(), first.size());
	gz.flush();
	std::string const prefix = out.str();
	// the prefix is a deflate stream cut at a full flush point: it inflates to exactly first
	z_stream s{};
	inflateInit2(&s, -15);
	std::string res(first.size() + 100, '\0');
	// Skips the 10-byte gzip header, as inflate was set up for raw deflate data.
	s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(prefix.data() + 10));
	s.avail_in = prefix.size() - 10;
	s.next_out = reinterpret_cast<Bytef *>(&res[0]);
	s.avail_out = res.size();
	int const r = inflate(&s, Z_SYNC_FLUSH);
	// Z_STREAM_END would be wrong here: the final deflate block is only written at termination.
	EXPECT_TRUE(r == Z_OK || r == Z_BUF_ERROR);
	EXPECT_EQ(s.avail_in, 0u);
	EXPECT_EQ(res.substr(0, s.total_out), first);
	inflateEnd(&s);

	gz << "tail";
	// The returned total counts the whole member, including header, flushed part and trailer.
	uint64_t const total = gz.doTerminate();
	EXPECT_EQ(total, out.str().size());
	EXPECT_EQ(gunzip(out.str()), first + "tail");
	EXPECT_EQ(errorOf([&]() { gz << "more"; gz.flush(); }), "GzipOutputStreamBuffer: data was written on terminated stream.\n");
}

TEST(Gzip, FailuresOfTheWriter)
{
	// a failing output stream is an exception at flush, not a silent short file
	std::ostringstream out;
	GzipOutputStream gz(out, 1024, -1);
	out.setstate(std::ios::badbit);
	// 5000 bytes outgrow the 1024-byte buffer, yet the insertion itself must not throw; the
	// failure has to come out of flush().
	gz << lztest::randomBytes(5000);
	EXPECT_THROW(gz.flush(), tarvic::exception::TarvicException);

	// zlib's levels end at 9, so deflateInit2 refuses 12 and the constructor throws.
	EXPECT_EQ(errorOf([]() { std::ostringstream o; GzipOutputStream g(o, 1024, 12); }), "GzipOutputStreamBuffer::inti(): deflateInit2 failed\n");

	// destroyed while an exception unwinds: no trailer is written
	std::ostringstream cut;
	try
	{
		// The destructor of g runs during unwinding, before the handler is entered, so cut is
		// final by the time it is read.
		GzipOutputStream g(cut, 1024, -1);
		g << "data";
		throw std::runtime_error("abort");
	}
	catch (std::runtime_error const &)
	{
	}
	EXPECT_NE(errorOf([&]() { gunzip(cut.str()); }), "no error");

	// destroyed normally: the member is complete
	std::ostringstream whole;
	{
		GzipOutputStream g(whole, 1024, -1);
		g << "data";
	}
	EXPECT_EQ(gunzip(whole.str()), "data");
}

TEST(GzipInterop, GzipAcceptsOurFilesAndWeReadGzipFiles)
{
	if (!lztest::haveTool("gzip"))
		GTEST_SKIP() << "gzip not installed";
	lztest::TempDir dir;
	std::string const data = lztest::textBytes(500000) + lztest::randomBytes(50000);
	{
		// The scope ends before gzip runs, so the file is flushed and closed by then.
		std::ofstream out(dir.file("ours.gz"), std::ios::binary);
		GzipOutputStream gz(out, 64 * 1024, 6);
		gz.write(data.data(), data.size());
		gz.doTerminate();
	}
	EXPECT_EQ(lztest::run("gzip -t '" + dir.file("ours.gz") + "'"), 0);
	ASSERT_EQ(lztest::run("gzip -dc '" + dir.file("ours.gz") + "' > '" + dir.file("ours") + "'"), 0);
	EXPECT_EQ(lztest::readFile(dir.file("ours")), data);

	// gzip -N stores the name (FNAME); two members concatenated
	lztest::writeFile(dir.file("plain"), data);
	ASSERT_EQ(lztest::run("cd '" + dir.path + "' && gzip -N -c plain > two.gz && gzip -c -1 plain >> two.gz"), 0);
	std::ifstream in(dir.file("two.gz"), std::ios::binary);
	BufferedGzipStream gz(in, 64 * 1024, 64 * 1024);
	// The extra parentheses around the first argument keep this from being parsed as a function
	// declaration.
	std::string const got((std::istreambuf_iterator<char>(gz)), std::istreambuf_iterator<char>());
	EXPECT_EQ(got, data + data);
}
