// The parallel BGZF inflater: the same blocks, in the same order, as the serial reader for any
// thread count; errors in stream order; no hang when the consumer stops early.
#include "ExceptionMessage.hpp"
#include "LzTestSupport.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/lz/BgzfDeflateZStreamBase.hpp>
#include <tarvic/lz/BgzfInflate.hpp>
#include <tarvic/lz/BgzfInflateParallel.hpp>

#include <chrono>
#include <sstream>
#include <vector>

using namespace tarvic::lz;

namespace
{
	std::string block(std::string const & data, int level = -1) { return lztest::bgzfBlock(data, level); }

	struct Delivered
	{
		std::vector<std::string> data;
		std::vector<BgzfInflateInfo> info;
	};

	// Both vectors get one entry per readAndInfo call, empty blocks and the final streameof block
	// included, because the push comes before the end check. As a template it drives the serial
	// and the parallel reader through the same loop.
	template<typename reader_type>
	Delivered readAll(reader_type & reader)
	{
		Delivered D;
		// A BGZF block holds at most 65536 bytes of data, and the parallel reader refuses a
		// smaller buffer however short the next block is.
		std::vector<char> buffer(65536);
		while (true)
		{
			BgzfInflateInfo const info = reader.readAndInfo(buffer.data(), buffer.size());
			D.data.emplace_back(buffer.data(), info.uncompressed);
			D.info.push_back(info);
			if (info.streameof)
				break;
		}
		return D;
	}

	// n blocks of varying size and content, empty blocks among them, then the end-of-file block
	std::string manyBlocks(uint64_t const n)
	{
		std::string s;
		// Sizes lie between 1 and 65280: block 0 has 1 byte, block 1 has 7920, while blocks 5, 22,
		// 39 and so on are empty. Passing i to textBytes as well ties the content to the block
		// number, so that delivery in the wrong order shows.
		for (uint64_t i = 0; i < n; ++i)
			s += block(i % 17 == 5 ? std::string() : lztest::textBytes(1 + (i * 7919) % 65280, static_cast<uint32_t>(i)));
		return s + BgzfDeflateBase::getEOFBlock();
	}
}

TEST(BgzfInflateParallel, EqualsTheSerialReaderForAnyThreadCount)
{
	std::string const file = manyBlocks(150);
	std::istringstream sin(file);
	BgzfInflate<std::istream> serial(sin);
	Delivered const S = readAll(serial);
	// 150 blocks plus the end-of-file block. The count also shows that an empty block inside the
	// file does not set streameof, which would have ended readAll at block 5.
	ASSERT_EQ(151u, S.info.size());

	for (uint64_t threads = 1; threads <= 16; ++threads)
	{
		SCOPED_TRACE(threads);
		std::istringstream pin(file);
		BgzfInflateParallel parallel(pin, threads);
		Delivered const P = readAll(parallel);
		// Must hold before the loop, which indexes P by the serial reader's count.
		ASSERT_EQ(S.info.size(), P.info.size());
		for (uint64_t i = 0; i < S.info.size(); ++i)
		{
			ASSERT_EQ(S.data[i], P.data[i]) << "block " << i;
			EXPECT_EQ(S.info[i].blocksize, P.info[i].blocksize);
			EXPECT_EQ(S.info[i].crc, P.info[i].crc);
			EXPECT_EQ(S.info[i].streameof, P.info[i].streameof) << "block " << i;
		}
		// after the end: the end again, without blocking
		std::vector<char> buffer(65536);
		BgzfInflateInfo const after = parallel.readAndInfo(buffer.data(), buffer.size());
		EXPECT_TRUE(after.streameof);
		EXPECT_EQ(0u, after.blocksize);
		EXPECT_EQ(0u, after.uncompressed);
	}
}

TEST(BgzfInflateParallel, ErrorsArriveInStreamOrder)
{
	std::string good;
	for (int i = 0; i < 20; ++i)
		good += block(lztest::textBytes(30000, i));
	std::string crc = good + block(lztest::textBytes(30000, 99));
	// The footer is the last 8 bytes, CRC before ISIZE, so size - 6 hits the third CRC byte and
	// leaves the compressed data and its length intact.
	crc[crc.size() - 6] ^= 1; // the CRC of block 20
	crc += block("after") + BgzfDeflateBase::getEOFBlock();

	struct Case
	{
		char const * what;
		std::string file;
		char const * message;
	};
	// Cutting block 20 to 100 bytes keeps its 18-byte header whole and ends inside the rest. An
	// empty message is found in every string, so for the bad header the test only asks that
	// something is thrown.
	std::vector<Case> const cases = {
		{"crc mismatch in block 20", crc, "CRC"},
		{"no end-of-file block", good, "BGZF end-of-file block missing: file is truncated"},
		{"truncated block 20", good + block(lztest::textBytes(30000, 5)).substr(0, 100), "unexpected eof"},
		{"bad header in block 20", good + std::string(40, 'x'), ""},
	};
	for (uint64_t threads : {1, 3, 8})
		for (auto const & C : cases)
		{
			SCOPED_TRACE(C.what);
			SCOPED_TRACE(threads);
			std::istringstream in(C.file);
			BgzfInflateParallel parallel(in, threads);
			std::vector<char> buffer(65536);
			// However early a worker meets the fault, blocks 0 to 19 must come out intact first;
			// call 21 is the one that throws.
			for (int i = 0; i < 20; ++i)
			{
				BgzfInflateInfo const info = parallel.readAndInfo(buffer.data(), buffer.size());
				ASSERT_EQ(30000u, info.uncompressed);
				ASSERT_EQ(lztest::textBytes(30000, i), std::string(buffer.data(), 30000));
			}
			std::string const m = orvanetest::thrownMessage([&] { parallel.readAndInfo(buffer.data(), buffer.size()); }, "none");
			EXPECT_NE("none", m);
			EXPECT_NE(std::string::npos, m.find(C.message)) << m;
			// the error is not thrown again
			EXPECT_TRUE(parallel.readAndInfo(buffer.data(), buffer.size()).streameof);
		}
}

TEST(BgzfInflateParallel, SmallBufferIsRefused)
{
	std::string const file = manyBlocks(3);
	std::istringstream in(file);
	BgzfInflateParallel parallel(in, 2);
	std::vector<char> buffer(65536);
	// One byte below the limit. The call after the refusal must still deliver block 0, which
	// manyBlocks makes 1 byte long.
	std::string const m = orvanetest::thrownMessage([&] { parallel.readAndInfo(buffer.data(), 65535); }, "none");
	EXPECT_EQ("BgzfInflateParallel::read(): buffer provided is too small: 65535 < 65536\n", m);
	// nothing was consumed
	EXPECT_EQ(lztest::textBytes(1, 0), std::string(buffer.data(), parallel.readAndInfo(buffer.data(), buffer.size()).uncompressed));
}

TEST(BgzfInflateParallel, EarlyDestructionReturnsPromptly)
{
	std::string const file = manyBlocks(200);
	auto const t0 = std::chrono::steady_clock::now();
	for (uint64_t threads : {1, 4, 16})
		for (uint64_t consumed : {0, 1, 7})
		{
			// Locals are destroyed in reverse order, so the reader goes before the stream it reads
			// from, with most of the 200 blocks not yet delivered.
			std::istringstream in(file);
			BgzfInflateParallel parallel(in, threads);
			std::vector<char> buffer(65536);
			for (uint64_t i = 0; i < consumed; ++i)
				parallel.readAndInfo(buffer.data(), buffer.size());
		}
	// The limit covers the nine combinations together.
	EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 30.0);
}
