/*
 * Checks GzipMemberReader on gzip strings built in memory by the library's two writers and on a
 * file made by the gzip tool. members() and zlibGzip() turn plain data into compressed strings,
 * readAll() drives a reader to its end, and errorOf() turns an exception into its message so that
 * failures can be compared as text. The damage test starts from one good string and cuts or alters
 * copies of it.
 */
#include "ExceptionMessage.hpp"
#include "LzTestSupport.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/GzipMemberReader.hpp>
#include <tarvic/lz/GzipMemberWriter.hpp>
#include <tarvic/lz/GzipOutputStream.hpp>

#include <functional>
#include <iterator>
#include <set>
#include <sstream>

using tarvic::lz::GzipMemberReader;

namespace
{
	// all of data through a reader, in reads of the given size; a short read must be the last
	std::string readAll(std::string const & gz, uint64_t piece = 65536)
	{
		std::istringstream in(gz);
		GzipMemberReader R(in, 4096);
		std::string out, buf(piece, '\0');
		for (;;)
		{
			// Reading 200000 bytes in pieces of 999 gives 200 full reads and a last one of 200. If
			// the size is a multiple of piece, the last read returns 0 instead.
			uint64_t const n = R.read(&buf[0], piece);
			out.append(buf, 0, n);
			if (n < piece)
			{
				// Once a read came up short, the end must be stable: asking again yields 0 and
				// neither data nor an error.
				EXPECT_EQ(R.read(&buf[0], piece), 0u);
				return out;
			}
		}
	}

	std::string members(std::string const & data, uint64_t blocksize)
	{
		std::ostringstream out;
		tarvic::lz::GzipMemberWriter W(out, 1, blocksize, 2);
		W.write(data.data(), data.size());
		EXPECT_TRUE(W.finish());
		return out.str();
	}

	std::string zlibGzip(std::string const & data)
	{
		std::ostringstream out;
		{
			tarvic::lz::GzipOutputStream gz(out, 64 * 1024, 6);
			gz.write(data.data(), data.size());
			gz.doTerminate();
		}
		return out.str();
	}

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no error"); }
}

TEST(GzipMemberReader, ReadsMembersOfAnySizeInAnyPieces)
{
	// Text compresses and random bytes hardly do, so members differ widely in compressed size.
	std::string const data = lztest::textBytes(150000) + lztest::randomBytes(50000);
	struct Case
	{
		char const * what;
		std::string gz;
		std::string data;
	} const cases[] = {
		{"small members", members(data, 1000), data},
		{"64 KiB members", members(data, 65536), data},
		{"one zlib member", zlibGzip(data), data},
		{"members of other writers and empty ones", zlibGzip("") + members(data, 7000) + zlibGzip("") + zlibGzip(data) + members("", 10), data + data},
		{"one empty member", members("", 10), ""},
		{"no input", "", ""},
	};
	for (auto const & C : cases)
		for (uint64_t piece : {1, 999, 65536, 1 << 20})
		{
			SCOPED_TRACE(std::string(C.what) + ", pieces of " + std::to_string(piece));
			EXPECT_EQ(readAll(C.gz, piece), C.data);
		}
}

TEST(GzipMemberReader, GzipFilesWithHeaderFieldsRead)
{
	if (!lztest::haveTool("gzip"))
		GTEST_SKIP() << "gzip not installed";
	lztest::TempDir dir;
	std::string const data = lztest::textBytes(100000);
	lztest::writeFile(dir.file("plain"), data);
	// gzip -N stores the file name (FNAME); two members
	ASSERT_EQ(lztest::run("cd '" + dir.path + "' && gzip -N -c plain > two.gz && gzip -1 -c plain >> two.gz"), 0);
	EXPECT_EQ(readAll(lztest::readFile(dir.file("two.gz"))), data + data);
}

TEST(GzipMemberReader, DamagedInputIsAnError)
{
	std::string const data = lztest::textBytes(20000);
	// four members of 5000 bytes each, and where each ends
	std::string gz;
	std::set<uint64_t> ends;
	for (uint64_t p = 0; p < data.size(); p += 5000)
	{
		gz += members(data.substr(p, 5000), 5000);
		ends.insert(gz.size());
	}
	// Four separate writers must give the same bytes as one writer with four blocks, so the
	// offsets in ends also hold for a file written in one go.
	ASSERT_EQ(gz, members(data, 5000));
	uint64_t const one = *ends.begin();

	// every prefix fails, except one that ends between members: that holds the whole members
	std::set<uint64_t> cuts(ends.begin(), ends.end());
	cuts.erase(gz.size());
	// Each length inside the first two members' span is tried, later ones only every 13 bytes to
	// limit the run time.
	for (uint64_t k = 1; k < gz.size(); k += (k < 2 * one) ? 1 : 13)
		cuts.insert(k);
	for (uint64_t k : cuts)
	{
		SCOPED_TRACE("cut at " + std::to_string(k));
		std::string got;
		std::string const e = errorOf([&]() { got = readAll(gz.substr(0, k)); });
		if (ends.count(k))
		{
			EXPECT_EQ(e, "no error");
			// A cut at the second end has distance 1 from the first, so 2 * 5000 = 10000 bytes are
			// expected.
			EXPECT_EQ(got, data.substr(0, 5000 * (std::distance(ends.begin(), ends.find(k)) + 1)));
		}
		else if (k < one)
		{
			EXPECT_EQ(e, "[E] gzip member is truncated: input ended inside the compressed data\n");
		}
		else
		{
			EXPECT_NE(e, "no error");
		}
	}

	struct Case
	{
		char const * what;
		std::string gz;
	};
	std::string crc = gz, length = gz, body = gz;
	// The last 8 bytes of a member are CRC-32 and then length, both little endian, so these flips
	// hit the lowest byte of each in the first member.
	crc[one - 8] ^= 1;
	length[one - 4] ^= 1;
	body[one / 2] ^= 0x55;
	Case const cases[] = {
		{"wrong CRC-32", crc},
		{"wrong length", length},
		{"damaged compressed data", body},
		{"not gzip", lztest::textBytes(1000)},
		{"garbage after the last member", gz + "garbage after the end"},
		{"a lone byte after the last member", gz + std::string(1, '\0')},
	};
	for (auto const & C : cases)
		EXPECT_NE(errorOf([&]() { readAll(C.gz); }), "no error") << C.what;
	// A CRC mismatch is reported by inflate itself here, hence the same kind of message as for bad
	// compressed data.
	EXPECT_EQ(errorOf([&]() { readAll(crc); }), "[E] gzip member is broken: inflate failed with Z_DATA_ERROR\n");
}
