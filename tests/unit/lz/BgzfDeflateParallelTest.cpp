/*
 * Tests the multi-threaded BGZF writer by compressing generated data into string streams and
 * reading it back. Callbacks and a size-limited stream buffer stand at the output end, so the
 * tests can watch the order of blocks and make a chosen block fail. The cases cover round trips,
 * the moment a full buffer is handed over, which error is reported, the index stream, destruction,
 * and agreement with the bgzip and md5sum tools. Output is compared after flush() or after the
 * writer is gone, since worker threads may still be writing before that.
 */
#include "ExceptionMessage.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/BgzfDeflateParallel.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>
#include <tarvic/parallel/StdSemaphore.hpp>
#include "LzTestSupport.hpp"

#include <atomic>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tarvic::lz;
using tarvic::exception::TarvicException;

namespace
{
	// The explicit length is needed because the block contains zero bytes; a constructor taking
	// just the pointer would stop at the first one.
	std::string const eofBlock(
		"\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff\x06\x00\x42\x43\x02\x00\x1b\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 28);

	std::string inflateAll(std::string const & data)
	{
		std::istringstream in(data);
		BgzfInflateStream bgzf(in);
		return std::string(std::istreambuf_iterator<char>(bgzf), std::istreambuf_iterator<char>());
	}

	// uneven pieces, so that writes straddle buffer boundaries; every third piece byte by byte
	void writeInPieces(BgzfDeflateParallel & W, std::string const & data)
	{
		// Piece sizes go 1, 8, 43, 218, 1093, 5468, 27343, 136718; the next would be 683593, above
		// 300000, so the cycle restarts at 1. The last size alone spans more than two 65536-byte
		// buffers.
		uint64_t p = 0, piece = 1, round = 0;
		while (p < data.size())
		{
			// The last piece is cut to what is left, so the loop ends exactly at the end of the
			// data.
			uint64_t const k = std::min<uint64_t>(piece, data.size() - p);
			if (round++ % 3 == 2)
				for (uint64_t i = 0; i < k; ++i)
					W.put(static_cast<uint8_t>(data[p + i]));
			else
				W.write(data.data() + p, k);
			p += k;
			piece = piece * 5 + 3;
			if (piece > 300000)
				piece = 1;
		}
	}

	// Records every block; checks that callbacks never run at the same time.
	struct BlockRecorder : public BgzfDeflateOutputCallback
	{
		std::atomic<int> inside{0};
		std::atomic<bool> overlapped{false};
		std::vector<std::string> uncompressed;
		std::vector<bool> nullData;
		std::string compressed;
		tarvic::parallel::StdSemaphore seen;

		void operator()(uint8_t const * u, uint64_t un, uint8_t const * c, uint64_t cn) override
		{
			// The old value of the counter is 0 unless another call is still inside. The flag is
			// kept rather than asserted here, because this runs on the writer's threads.
			if (inside++)
				overlapped = true;
			uncompressed.push_back(u ? std::string(reinterpret_cast<char const *>(u), un) : std::string());
			// Kept apart from the text, since a null pointer and an empty block would both be
			// recorded as an empty string.
			nullData.push_back(u == nullptr);
			compressed.append(reinterpret_cast<char const *>(c), cn);
			inside--;
			// Posted last, so a thread that returns from seen.wait() finds the vectors already
			// filled for that block.
			seen.post();
		}
	};

	// Throws on chosen block numbers (counted from 0 in call order).
	struct ThrowingCallback : public BgzfDeflateOutputCallback
	{
		std::vector<uint64_t> failOn;
		uint64_t calls = 0;
		void operator()(uint8_t const *, uint64_t, uint8_t const *, uint64_t) override
		{
			// The number is taken and advanced before the check, so a call that throws still
			// counts as a block.
			uint64_t const b = calls++;
			for (uint64_t f : failOn)
				if (f == b)
				{
					TarvicException se;
					se.getStream() << "callback failed on block " << b << "\n";
					se.finish();
					throw se;
				}
		}
	};

	// A stream buffer that accepts the first limit bytes and fails afterwards.
	struct LimitedBuf : public std::streambuf
	{
		std::string data;
		uint64_t limit;
		explicit LimitedBuf(uint64_t rlimit) : limit(rlimit) {}
		std::streamsize xsputn(char const * s, std::streamsize n) override
		{
			// A write that would pass the limit is refused whole, not cut short. The short count
			// makes the ostream set its badbit, and data keeps nothing but complete earlier
			// writes.
			if (data.size() + n > limit)
				return 0;
			data.append(s, n);
			return n;
		}
		int_type overflow(int_type c) override
		{
			if (c == traits_type::eof() || data.size() + 1 > limit)
				return traits_type::eof();
			data.push_back(static_cast<char>(c));
			return c;
		}
	};

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no error"); }
}

TEST(BgzfDeflateParallel, RoundTripForThreadCountsAndSizes)
{
	// 328991 bytes in all: compressible text first, then random bytes that hardly shrink, so both
	// kinds of block pass through the threads.
	std::string const base = lztest::textBytes(3 * 65536 + 1234) + lztest::randomBytes(2 * 65536 + 77);
	// The sizes sit on and next to the 65536-byte buffer boundary, plus the empty input and the
	// full base.
	uint64_t const sizes[] = {0, 1, 65535, 65536, 65537, base.size()};
	for (uint64_t threads : {1, 2, 4, 8})
		for (uint64_t size : sizes)
		{
			SCOPED_TRACE("threads " + std::to_string(threads) + " size " + std::to_string(size));
			std::string const data = base.substr(0, size);
			std::ostringstream out;
			BlockRecorder R;
			{
				BgzfDeflateParallel W(out, threads, 4 * threads, 6);
				W.registerBlockOutputCallback(&R);
				writeInPieces(W, data);
				W.flush();
			}
			std::string const file = out.str();
			// Must hold before the substr below, whose start would wrap around for a shorter file.
			ASSERT_GE(file.size(), 28u);
			EXPECT_EQ(file.substr(file.size() - 28), eofBlock);
			EXPECT_EQ(inflateAll(file), data);
			// callbacks saw every block, in file order, one at a time, the end block last
			EXPECT_EQ(R.compressed, file);
			EXPECT_FALSE(R.overlapped.load());
			std::string joined;
			for (auto const & u : R.uncompressed)
				joined += u;
			EXPECT_EQ(joined, data);
			// Fatal, because back() on an empty vector is undefined.
			ASSERT_FALSE(R.nullData.empty());
			EXPECT_TRUE(R.nullData.back());
			// No block can be smaller than the 28-byte end block, and the 16-bit size field of
			// BGZF, which holds the size minus one, allows at most 65536.
			for (uint64_t bs : lztest::blockSizes(file))
			{
				EXPECT_GE(bs, 28u);
				EXPECT_LE(bs, 65536u);
			}
		}
}

TEST(BgzfDeflateParallel, LevelsIncludingStored)
{
	std::string const data = lztest::randomBytes(200000, 3) + lztest::textBytes(100000, 5);
	// Level 0 stores without compressing and -1 picks zlib's default; the random part also tests
	// data that compression cannot shrink.
	for (int level : {0, 1, 9, -1})
	{
		std::ostringstream out;
		BgzfDeflateParallel W(out, 3, 6, level);
		W.write(data.data(), data.size());
		W.flush();
		EXPECT_EQ(inflateAll(out.str()), data) << "level " << level;
	}
}

TEST(BgzfDeflateParallel, EmptyWriterGivesOnlyTheEndBlock)
{
	std::ostringstream out;
	BlockRecorder R;
	BgzfDeflateParallel W(out, 2, 8, 6);
	W.registerBlockOutputCallback(&R);
	W.flush();
	EXPECT_EQ(out.str(), eofBlock);
	// The end block reaches the callback as well, with a null pointer for its uncompressed data.
	ASSERT_EQ(R.uncompressed.size(), 1u);
	EXPECT_TRUE(R.nullData[0]);
	EXPECT_EQ(R.compressed, eofBlock);
	// a second flush does nothing
	W.flush();
	EXPECT_EQ(out.str(), eofBlock);
	EXPECT_EQ(R.uncompressed.size(), 1u);
}

TEST(BgzfDeflateParallel, FullBufferIsHandedOverWhenItsLastByteArrives)
{
	// One byte more than a buffer: 65535 by write(), one by put() to fill it, and one left over
	// for the second block.
	std::string const data = lztest::textBytes(65537);
	std::ostringstream out;
	BlockRecorder R;
	BgzfDeflateParallel W(out, 2, 8, 6);
	W.registerBlockOutputCallback(&R);
	W.write(data.data(), 65535);
	W.put(static_cast<uint8_t>(data[65535]));
	// the first block is written without any flush
	R.seen.wait();
	// Reading the recorder without a lock is fine here: the wait has seen the first block, and no
	// second buffer has been handed over yet.
	EXPECT_EQ(R.uncompressed.size(), 1u);
	EXPECT_EQ(R.uncompressed[0], data.substr(0, 65536));
	W.put(static_cast<uint8_t>(data[65536]));
	W.flush();
	// The blocks are the full 65536 bytes, the single leftover byte and the end block.
	ASSERT_EQ(R.uncompressed.size(), 3u);
	EXPECT_EQ(R.uncompressed[1], data.substr(65536));
	EXPECT_TRUE(R.nullData[2]);
	EXPECT_EQ(inflateAll(out.str()), data);
}

TEST(BgzfDeflateParallel, FirstErrorInFileOrderWins)
{
	std::string const data = lztest::textBytes(12 * 65536);
	struct Case
	{
		std::vector<uint64_t> callbackFails;
		uint64_t streamLimit; // bytes the stream accepts
		char const * expected;
	};
	// block compressed sizes are not known up front, so stream failures are placed by the
	// size of a first run
	std::ostringstream probe;
	{
		BgzfDeflateParallel W(probe, 4, 16, 6);
		W.write(data.data(), data.size());
		W.flush();
	}
	// The probe uses the same data and settings as the runs below, so its block sizes tell where a
	// byte limit will strike.
	std::vector<uint64_t> const bs = lztest::blockSizes(probe.str());
	// A stream with this limit takes blocks 0 to 2 completely and refuses block 3.
	uint64_t const beforeBlock3 = bs[0] + bs[1] + bs[2];
	// In the first case the stream fails at block 3, ahead of the callback at 5. In the second the
	// callback fails at 2, before the stream would. In the third, with no effective limit, block 4
	// comes before 7 although 7 is listed first.
	Case const cases[] = {
		{{5}, beforeBlock3, "failed to write compressed data to bgzf stream.\n"},
		{{2}, beforeBlock3, "callback failed on block 2\n"},
		{{7, 4}, ~uint64_t(0), "callback failed on block 4\n"},
	};
	for (auto const & c : cases)
	{
		LimitedBuf buf(c.streamLimit);
		std::ostream out(&buf);
		ThrowingCallback cb;
		cb.failOn = c.callbackFails;
		// Declared after the stream and the callback, so it is destroyed before them and its
		// threads never outlive what they use.
		BgzfDeflateParallel W(out, 4, 16, 6);
		W.registerBlockOutputCallback(&cb);
		// a hand-over in write() may already see the error; otherwise flush() throws it
		EXPECT_EQ(errorOf([&] { W.write(data.data(), data.size()); W.flush(); }), c.expected);
		// flush keeps throwing while the error is kept
		EXPECT_EQ(errorOf([&] { W.flush(); }), c.expected);
	}
}

TEST(BgzfDeflateParallel, WorkerErrorIsThrownByTheNextHandOver)
{
	uint64_t const buffers = 4;
	// One block more than there are buffers: filling the fourth forces a wait for buffer 0 to come
	// back, and the fifth gives write() a further hand-over at which to throw.
	std::string const data = lztest::textBytes((buffers + 1) * 65536);
	LimitedBuf buf(0);
	std::ostream out(&buf);
	BgzfDeflateParallel W(out, 2, buffers, 6);
	// the hand-over of buffer n waits for buffer 0, whose write failed; the next one throws
	EXPECT_EQ(errorOf([&] { W.write(data.data(), data.size()); }), "failed to write compressed data to bgzf stream.\n");
	// The error stays with the writer, so later calls of put() and flush() report it again instead
	// of going on with a gap in the file.
	EXPECT_EQ(errorOf([&] { W.put('x'); }), "failed to write compressed data to bgzf stream.\n");
	EXPECT_EQ(errorOf([&] { W.flush(); }), "failed to write compressed data to bgzf stream.\n");
	EXPECT_TRUE(buf.data.empty());
}

TEST(BgzfDeflateParallel, IndexStreamHoldsBlockSizes)
{
	std::string const data = lztest::textBytes(3 * 65536 + 10);
	std::ostringstream out, index;
	BlockRecorder R;
	{
		BgzfDeflateParallel W(out, 2, 8, 6, &index);
		W.registerBlockOutputCallback(&R);
		W.write(data.data(), data.size());
		W.flush();
	}
	// decode the UTF-8-coded numbers: two per data block, none for the end block
	std::string const idx = index.str();
	// V becomes a flat list of pairs: the uncompressed size of a block, then its compressed size.
	std::vector<uint64_t> V;
	for (uint64_t p = 0; p < idx.size();)
	{
		uint8_t const lead = static_cast<uint8_t>(idx[p++]);
		unsigned int extra = 0;
		// The leading one bits of the first byte give the length of the whole code, that byte
		// included; none means a single byte. For 65536 the bytes are F0 90 80 80: extra becomes
		// 4, the lead adds 0, and the three following bytes add 6 bits each, giving 0x10 << 12.
		while (extra < 6 && (lead & (0x80 >> extra)))
			++extra;
		uint64_t v = extra ? (lead & (0x7f >> extra)) : lead;
		for (unsigned int i = 1; i < extra; ++i)
			v = (v << 6) | (static_cast<uint8_t>(idx[p++]) & 0x3f);
		V.push_back(v);
	}
	std::vector<uint64_t> const bs = lztest::blockSizes(out.str());
	// Four data blocks, three full and one of 10 bytes, make 8 numbers; the subtraction leaves out
	// the end block.
	ASSERT_EQ(V.size(), 2 * (bs.size() - 1));
	for (uint64_t i = 0; i + 1 < bs.size(); ++i)
	{
		EXPECT_EQ(V[2 * i], R.uncompressed[i].size());
		EXPECT_EQ(V[2 * i + 1], bs[i]);
	}
}

TEST(BgzfDeflateParallel, DestructorFinishesUnlessUnwinding)
{
	std::string const data = lztest::textBytes(100000);
	{
		std::ostringstream out;
		{
			// No flush() here: leaving the scope has to write the buffered remainder of 34464
			// bytes and the end block.
			BgzfDeflateParallel W(out, 2, 4, 6);
			W.write(data.data(), data.size());
		}
		EXPECT_EQ(out.str().substr(out.str().size() - 28), eofBlock);
		EXPECT_EQ(inflateAll(out.str()), data);
	}
	{
		std::ostringstream out;
		try
		{
			// Built inside the try block, so the exception destroys it during unwinding. A missing
			// end block then lets a reader recognise the file as incomplete.
			BgzfDeflateParallel W(out, 2, 4, 6);
			W.write(data.data(), data.size());
			throw std::runtime_error("failure elsewhere");
		}
		catch (std::runtime_error const &)
		{
		}
		// the data written so far is there, but no end-of-file block
		std::string const file = out.str();
		ASSERT_GE(file.size(), 28u);
		EXPECT_NE(file.substr(file.size() - 28), eofBlock);
		// Both data blocks, 65536 and 34464 bytes, were still written.
		EXPECT_EQ(lztest::blockSizes(file).size(), 2u);
	}
}

TEST(BgzfDeflateParallel, BadThreadOrBufferCount)
{
	std::ostringstream out;
	// The constructor itself throws, so no writer exists and nothing may have reached the stream,
	// as the last check confirms.
	EXPECT_EQ(errorOf([&] { BgzfDeflateParallel W(out, 0, 4, 6); }), "[E] BgzfDeflateParallel: the number of threads must be at least 1\n");
	EXPECT_EQ(errorOf([&] { BgzfDeflateParallel W(out, 2, 0, 6); }), "[E] BgzfDeflateParallel: the number of buffers must be at least 1\n");
	EXPECT_TRUE(out.str().empty());
}

TEST(BgzfDeflateParallel, AcceptedByBgzip)
{
	if (!lztest::haveTool("bgzip"))
		GTEST_SKIP() << "bgzip not installed";
	lztest::TempDir dir;
	// 41 data blocks exceed even the 32 buffers used with 8 threads, so buffers must be reused in
	// every round.
	std::string const data = lztest::textBytes(40 * 65536 + 999, 21);
	for (uint64_t threads : {1, 2, 4, 8})
	{
		std::ostringstream out;
		BgzfDeflateParallel W(out, threads, 4 * threads, 6);
		W.write(data.data(), data.size());
		W.flush();
		std::string const gz = dir.file("t" + std::to_string(threads) + ".gz");
		lztest::writeFile(gz, out.str());
		EXPECT_EQ(lztest::run("bgzip -t '" + gz + "'"), 0);
		EXPECT_EQ(lztest::run("bgzip -dc '" + gz + "' > '" + gz + ".raw'"), 0);
		EXPECT_EQ(lztest::readFile(gz + ".raw"), data);
	}
}

TEST(BgzfDeflateParallel, MD5CallbackEqualsMd5sumOfTheFile)
{
	if (!lztest::haveTool("md5sum"))
		GTEST_SKIP() << "md5sum not installed";
	lztest::TempDir dir;
	std::string const data = lztest::textBytes(9 * 65536 + 5, 8);
	for (uint64_t threads : {1, 2, 4, 8})
	{
		std::ostringstream out;
		// Outlives the writer, so the digest is read when no further block can arrive.
		BgzfDeflateOutputCallbackMD5 md5;
		{
			BgzfDeflateParallel W(out, threads, 4 * threads, 6);
			W.registerBlockOutputCallback(&md5);
			writeInPieces(W, data);
			W.flush();
		}
		std::string const gz = dir.file("m" + std::to_string(threads) + ".gz");
		lztest::writeFile(gz, out.str());
		ASSERT_EQ(lztest::run("md5sum '" + gz + "' | cut -c1-32 > '" + gz + ".md5'"), 0);
		// cut leaves the 32 hex digits and ends the line, hence the added newline.
		EXPECT_EQ(md5.getDigest() + "\n", lztest::readFile(gz + ".md5")) << threads << " threads";
	}
}

TEST(BgzfDeflateParallel, FailingIndexStreamIsAnError)
{
	std::string const data = lztest::textBytes(70000);
	std::ostringstream out, index;
	index.setstate(std::ios::badbit);
	BgzfDeflateParallel W(out, 2, 4, 6, &index);
	// Outside errorOf on purpose: although the index stream is bad from the start, write() has to
	// return normally and flush() reports the failure.
	W.write(data.data(), data.size());
	EXPECT_EQ(errorOf([&] { W.flush(); }), "[E] BgzfDeflateParallel: failed to write index stream\n");
}
