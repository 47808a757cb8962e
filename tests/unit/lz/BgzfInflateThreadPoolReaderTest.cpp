#include "ExceptionMessage.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/BgzfDeflate.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>
#include <tarvic/lz/BgzfInflateThreadPoolReader.hpp>
#include "LzTestSupport.hpp"

#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvic::lz;
using tarvic::exception::TarvicException;

namespace
{
	struct SmallBlockFile
	{
		std::string data;         // uncompressed
		std::string file;         // BGZF, ending with the end-of-file block
		std::vector<uint64_t> ends; // file offset after each block
	};

	// one block per piece, pieces of 0 to 400 bytes (a 0 makes no block); end-of-file block last
	SmallBlockFile makeSmallBlockFile(uint64_t const blocks, uint32_t const seed)
	{
		SmallBlockFile F;
		std::string const text = lztest::textBytes(blocks * 401, seed);
		std::ostringstream out;
		BgzfDeflate<> W(out, 6, false);
		uint64_t p = 0;
		for (uint64_t i = 0; i < blocks; ++i)
		{
			uint64_t const k = 1 + (i * 7919 + seed) % 400;
			W.write(text.data() + p, k);
			F.data.append(text, p, k);
			p += k;
			W.flush();
		}
		W.addEOFBlock();
		F.file = out.str();
		uint64_t end = 0;
		for (uint64_t bs : lztest::blockSizes(F.file))
			F.ends.push_back(end += bs);
		return F;
	}

	std::string readSerial(std::string const & file)
	{
		std::istringstream in(file);
		BgzfInflateStream bgzf(in);
		return std::string(std::istreambuf_iterator<char>(bgzf), std::istreambuf_iterator<char>());
	}

	std::string serialError(std::string const & file)
	{
		try
		{
			readSerial(file);
			return "no error";
		}
		catch (TarvicException const & ex)
		{
			return ex.what();
		}
	}

	// reads everything with changing request sizes and some single bytes
	std::string readAll(BgzfInflateThreadPoolReader & R)
	{
		std::string out;
		std::vector<char> buf(100000);
		uint64_t want = 1;
		for (;;)
		{
			if (want % 5 == 0)
			{
				int const c = R.get();
				if (c < 0)
					break;
				out.push_back(static_cast<char>(c));
			}
			else
			{
				uint64_t const n = R.read(buf.data(), want);
				EXPECT_EQ(R.gcount(), n);
				out.append(buf.data(), n);
				if (n < want)
					break;
			}
			want = (want * 3 + 1) % 99991;
		}
		return out;
	}

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no error"); }

	std::string readAllOwnPool(std::string const & file, uint64_t threads)
	{
		std::istringstream in(file);
		BgzfInflateThreadPoolReader R(in, threads);
		return readAll(R);
	}
}

TEST(BgzfInflateThreadPoolReader, EqualsSerialReaderOnManyBlocks)
{
	SmallBlockFile const F = makeSmallBlockFile(5200, 3);
	ASSERT_GE(F.ends.size(), 5000u);
	ASSERT_EQ(readSerial(F.file), F.data);
	for (uint64_t threads : {1, 2, 4, 8})
		EXPECT_EQ(readAllOwnPool(F.file, threads), F.data) << threads << " threads";
}

TEST(BgzfInflateThreadPoolReader, ReadsBgzipOutput)
{
	if (!lztest::haveTool("bgzip"))
		GTEST_SKIP() << "bgzip not installed";
	lztest::TempDir dir;
	std::string const data = lztest::textBytes(3 * 1000 * 1000 + 17, 4) + lztest::randomBytes(300000, 9);
	lztest::writeFile(dir.file("x"), data);
	ASSERT_EQ(lztest::run("bgzip -@4 -c '" + dir.file("x") + "' > '" + dir.file("x.gz") + "'"), 0);
	std::string const gz = lztest::readFile(dir.file("x.gz"));
	for (uint64_t threads : {1, 4})
		EXPECT_EQ(readAllOwnPool(gz, threads), data);
}

TEST(BgzfInflateThreadPoolReader, SmallFiles)
{
	std::string const eof = BgzfDeflateBase::getEOFBlock();
	std::ostringstream out;
	{
		BgzfDeflate<> W(out, 6, false);
		W.write("hello", 5);
		W.addEOFBlock();
	}
	{
		// one data block and the end block: the data, then short reads, then -1
		std::istringstream in(out.str());
		BgzfInflateThreadPoolReader R(in, 2);
		char buf[10];
		EXPECT_EQ(R.read(buf, 3), 3u);
		EXPECT_EQ(std::string(buf, 3), "hel");
		EXPECT_EQ(R.read(buf, 10), 2u);
		EXPECT_EQ(std::string(buf, 2), "lo");
		EXPECT_EQ(R.gcount(), 2u);
		EXPECT_EQ(R.read(buf, 10), 0u);
		EXPECT_EQ(R.gcount(), 0u);
		EXPECT_EQ(R.get(), -1);
	}
	{
		std::istringstream in(eof);
		BgzfInflateThreadPoolReader R(in, 2);
		char buf[10];
		EXPECT_EQ(R.read(buf, 10), 0u);
	}
	{
		// empty blocks in the middle are skipped
		std::istringstream in(out.str().substr(0, out.str().size() - 28) + eof + eof + out.str());
		BgzfInflateThreadPoolReader R(in, 3);
		EXPECT_EQ(readAll(R), "hellohello");
	}
}

TEST(BgzfInflateThreadPoolReader, EmptyInputAndBadThreadCount)
{
	std::istringstream in("");
	EXPECT_EQ(errorOf([&] { BgzfInflateThreadPoolReader R(in, 2); R.get(); }),
		"BGZF end-of-file block missing: file is truncated\n");
	EXPECT_EQ(errorOf([&] { BgzfInflateThreadPoolReader R(in, 0); }),
		"[E] BgzfInflateThreadPoolReader: the number of threads must be at least 1\n");
}

// A truncated file is an error, reported as the serial reader reports it, wherever it is cut.
TEST(BgzfInflateThreadPoolReader, TruncationIsReportedLikeTheSerialReader)
{
	SmallBlockFile const F = makeSmallBlockFile(6, 5);
	std::vector<uint64_t> cuts;
	for (uint64_t i = 0; i + 1 < F.ends.size(); ++i)
	{
		cuts.push_back(F.ends[i]);      // at a block boundary: no end-of-file block
		cuts.push_back(F.ends[i] + 10); // inside a header
		cuts.push_back(F.ends[i] + 30); // inside a payload
	}
	cuts.push_back(F.file.size() - 1);  // inside the end-of-file block
	for (uint64_t cut : cuts)
	{
		if (cut >= F.file.size())
			continue;
		std::string const part = F.file.substr(0, cut);
		std::string const expected = serialError(part);
		ASSERT_NE(expected, "no error") << "cut at " << cut << " of " << F.file.size();
		EXPECT_EQ(errorOf([&] { readAllOwnPool(part, 2); }), expected) << "cut at " << cut;
	}
}

TEST(BgzfInflateThreadPoolReader, CorruptBlockOnOwnAndSharedPool)
{
	SmallBlockFile const F = makeSmallBlockFile(3000, 6);
	struct Case { uint64_t offset; char value; };
	// a header byte of block 2000, and a CRC byte of block 1500
	Case const cases[] = {{F.ends[1999] + 1, 'x'}, {F.ends[1500] - 8, 0}};
	for (auto const & c : cases)
	{
		std::string bad = F.file;
		bad[c.offset] = static_cast<char>(bad[c.offset] ^ (c.value ? c.value : 0x55));
		std::string const expected = serialError(bad);
		ASSERT_NE(expected, "no error");
		EXPECT_EQ(errorOf([&] { readAllOwnPool(bad, 4); }), expected);

		tarvic::parallel::SimpleThreadPool pool(3);
		{
			std::istringstream in(bad);
			BgzfInflateThreadPoolReader R(in, pool);
			EXPECT_EQ(errorOf([&] { readAll(R); }), "BgzfInflateThreadPoolReader::loadBlock(): thread pool is in panic mode\n");
		}
		pool.terminate();
		EXPECT_EQ(errorOf([&] { pool.join(); }), expected);
	}
}

TEST(BgzfInflateThreadPoolReader, CopyStreamGetsWholeBlocksAsLoaded)
{
	SmallBlockFile const F = makeSmallBlockFile(50, 7);
	std::istringstream in(F.file);
	std::ostringstream copy;
	BgzfInflateThreadPoolReader R(in, 2, &copy);
	char c;
	ASSERT_EQ(R.read(&c, 1), 1u);
	// the first block has 1 + 7 % 400 = 8 bytes
	EXPECT_EQ(copy.str(), F.data.substr(0, 8));
	std::string const rest = readAll(R);
	EXPECT_EQ(std::string(1, c) + rest, F.data);
	EXPECT_EQ(copy.str(), F.data);

	// a failing copy stream
	std::istringstream in2(F.file);
	std::ostringstream bad;
	bad.setstate(std::ios::badbit);
	BgzfInflateThreadPoolReader R2(in2, 2, &bad);
	EXPECT_EQ(errorOf([&] { R2.get(); }), "[E] BgzfInflateThreadPoolReader::loadBlock: copy stream failed\n");
}

TEST(BgzfInflateThreadPoolReader, ReadersSharingAPool)
{
	SmallBlockFile const A = makeSmallBlockFile(3000, 8);
	SmallBlockFile const B = makeSmallBlockFile(2500, 9);
	tarvic::parallel::SimpleThreadPool pool(4);
	{
		std::istringstream ina(A.file), inb(B.file);
		BgzfInflateThreadPoolReader RA(ina, pool), RB(inb, pool);
		// interleaved reading on one thread
		std::string outa, outb;
		std::vector<char> buf(777);
		bool moreA = true, moreB = true;
		while (moreA || moreB)
		{
			if (moreA)
			{
				uint64_t const n = RA.read(buf.data(), buf.size());
				outa.append(buf.data(), n);
				moreA = (n == buf.size());
			}
			if (moreB)
			{
				uint64_t const n = RB.read(buf.data(), 333);
				outb.append(buf.data(), n);
				moreB = (n == 333);
			}
		}
		EXPECT_EQ(outa, A.data);
		EXPECT_EQ(outb, B.data);
	}
	{
		// a reader that stops early on a shared pool waits for its packages when destroyed
		std::istringstream in(A.file);
		BgzfInflateThreadPoolReader R(in, pool);
		EXPECT_EQ(R.get(), static_cast<unsigned char>(A.data[0]));
	}
	EXPECT_FALSE(pool.isInPanicMode());
	pool.terminate();
	pool.join();
}

// A reader whose pool failed has joined its workers but lives on; the threads of a pool started
// after it may get the same thread ids, which must not clash with the failed pool's register.
TEST(BgzfInflateThreadPoolReader, ReaderOpenedAfterAFailedOneStillHeld)
{
	SmallBlockFile const F = makeSmallBlockFile(400, 8);
	std::string bad = F.file;
	bad[F.ends[200] + 1] ^= 0x55;
	std::string const expected = serialError(bad);
	ASSERT_NE(expected, "no error");

	std::vector<std::unique_ptr<std::istringstream>> streams;
	std::vector<std::unique_ptr<BgzfInflateThreadPoolReader>> failed;
	for (int i = 0; i < 3; ++i)
	{
		streams.emplace_back(new std::istringstream(bad));
		failed.emplace_back(new BgzfInflateThreadPoolReader(*streams.back(), 4));
		EXPECT_EQ(errorOf([&] { readAll(*failed.back()); }), expected);
	}
	EXPECT_EQ(readAllOwnPool(F.file, 4), F.data);
}
