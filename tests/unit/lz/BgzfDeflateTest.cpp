/*
 * Tests the single-threaded BGZF writer and the compressor below it. Most cases send generated
 * data through BgzfDeflate into a string stream, then inflate it again or inspect the block sizes;
 * others drive BgzfDeflateBase directly to see how one buffer becomes one or two blocks. Buffered
 * data reaches the stream when a buffer fills, on flush() or on addEOFBlock(), but not on
 * destruction, so a complete file needs addEOFBlock() as the last call.
 */
#include <gtest/gtest.h>

#include <tarvic/lz/BgzfDeflate.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>
#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/lz/BgzfDeflateInputBufferBase.hpp>
#include "LzTestSupport.hpp"

#include <iterator>
#include <sstream>
#include <tuple>

using namespace tarvic::lz;

namespace
{
	// The length is passed because of the zero bytes inside, at which a plain C string would end.
	std::string const eofBlock(
		"\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff\x06\x00\x42\x43\x02\x00\x1b\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 28);

	std::string compress(std::string const & data, int level)
	{
		std::ostringstream out;
		BgzfDeflate<> writer(out, level, false);
		// uneven pieces, so that writes straddle buffer boundaries
		uint64_t p = 0;
		// Sizes grow as 1, 4, 13, 40 and so on up to 88573; the next, 265720, is over 200000 and
		// resets to 1. The largest piece is bigger than a 65536-byte buffer, so one write can fill
		// a buffer and continue in the next.
		uint64_t piece = 1;
		while (p < data.size())
		{
			uint64_t const k = std::min<uint64_t>(piece, data.size() - p);
			writer.write(data.data() + p, k);
			p += k;
			piece = piece * 3 + 1;
			if (piece > 200000)
				piece = 1;
		}
		// Writes out the partly filled buffer before the end block, so no separate flush is
		// needed.
		writer.addEOFBlock();
		return out.str();
	}

	std::string decompress(std::string const & data)
	{
		std::istringstream in(data);
		BgzfInflateStream bgzf(in);
		return std::string(std::istreambuf_iterator<char>(bgzf), std::istreambuf_iterator<char>());
	}

	struct RecordingCallback : public BgzfDeflateOutputCallback
	{
		// The flag tells the end block, passed with a null pointer, from a block whose text is
		// merely empty.
		std::vector<std::tuple<std::string, bool, std::string>> blocks; // uncompressed, was null, compressed
		// Shared by several recorders and not owned; when null, no order is recorded.
		std::vector<int> * order;
		int id;
		RecordingCallback(std::vector<int> * rorder = nullptr, int rid = 0) : order(rorder), id(rid) {}
		void operator()(uint8_t const * u, uint64_t un, uint8_t const * c, uint64_t cn) override
		{
			blocks.emplace_back(u ? std::string(reinterpret_cast<char const *>(u), un) : std::string(), u == nullptr,
				std::string(reinterpret_cast<char const *>(c), cn));
			if (order)
				order->push_back(id);
		}
	};
}

TEST(BgzfDeflate, EOFBlockIsTheStandardOne)
{
	EXPECT_EQ(BgzfDeflateBase::getEOFBlock(), eofBlock);
	EXPECT_EQ(compress(std::string(), -1), eofBlock);
	EXPECT_EQ(compress(std::string(), 0), eofBlock);

	// the compressor turns an empty buffer into the same block
	BgzfDeflateBase base(-1, false, -1);
	// At this level an empty buffer does yield a block of 0 input bytes, whereas flush() of
	// BgzfDeflate writes none for an empty buffer.
	BgzfDeflateZStreamBaseFlushInfo const info = base.flush(false);
	ASSERT_EQ(info.blocks, 1u);
	EXPECT_EQ(info.block_a_u, 0u);
	EXPECT_EQ(std::string(reinterpret_cast<char const *>(base.outbuf.outbuf.begin()), info.block_a_c), eofBlock);
}

TEST(BgzfDeflate, RoundTripsAtEveryLevel)
{
	// Lengths around 65536 test the buffer boundary. Random bytes are the worst case for block
	// size and zeros the best, and 10 MB of each takes many buffers in a row.
	std::vector<std::pair<std::string, std::string>> const inputs = {
		{"empty", std::string()},
		{"one byte", std::string("x")},
		{"65535 random", lztest::randomBytes(65535)},
		{"65536 random", lztest::randomBytes(65536)},
		{"65537 random", lztest::randomBytes(65537)},
		{"65536 text", lztest::textBytes(65536)},
		{"10 MB random", lztest::randomBytes(10 * 1024 * 1024, 3)},
		{"10 MB zeros", std::string(10 * 1024 * 1024, '\0')},
	};
	for (int level : {-1, 0, 1, 9})
		for (auto const & [name, data] : inputs)
		{
			SCOPED_TRACE(name + " at level " + std::to_string(level));
			std::string const c = compress(data, level);
			ASSERT_EQ(decompress(c), data);

			std::vector<uint64_t> const sizes = lztest::blockSizes(c);
			ASSERT_FALSE(sizes.empty());
			// From the 28 bytes of an empty block up to 65536, the largest size that the 16-bit
			// field of BGZF can express.
			for (uint64_t s : sizes)
			{
				EXPECT_GE(s, 28u);
				EXPECT_LE(s, 65536u);
			}
			ASSERT_GE(c.size(), 28u);
			EXPECT_EQ(c.substr(c.size() - 28), eofBlock);
		}
}

TEST(BgzfDeflate, CompressorSplitsIncompressibleFullBlock)
{
	BgzfDeflateBase base(9, false, -1);
	// Random bytes do not shrink even at level 9, and with header and trailer added a full buffer
	// would exceed the 65536 bytes allowed for one block. The compressor therefore has to spread
	// the input over two.
	std::string const data = lztest::randomBytes(65536);
	std::memcpy(base.inbuf.pa, data.data(), data.size());
	base.inbuf.pc = base.inbuf.pe;
	BgzfDeflateZStreamBaseFlushInfo const info = base.flush(false);
	ASSERT_EQ(info.blocks, 2u);
	// The two parts together cover the whole input, so nothing is left to carry over to the next
	// buffer.
	EXPECT_EQ(info.block_a_u + info.block_b_u, 65536u);
	EXPECT_LE(info.block_a_c, 65536u);
	EXPECT_LE(info.block_b_c, 65536u);
	EXPECT_EQ(info.movesize, 0u);
	EXPECT_EQ(base.inbuf.pc, base.inbuf.pa);
	EXPECT_EQ(info.getCompressedSize(), static_cast<uint64_t>(info.block_a_c) + info.block_b_c);
}

TEST(BgzfDeflate, InvalidLevelIsAnError)
{
	// The values just outside the range -1 to 9, and one further above it.
	for (int level : {-2, 10, 12})
		EXPECT_THROW(BgzfDeflateBase(level, false, -1), tarvic::exception::TarvicException) << level;
}

TEST(BgzfDeflate, BlockIsWrittenWhenBufferFills)
{
	for (int level : {-1, 1, 9})
	{
		SCOPED_TRACE(level);
		{
			std::ostringstream out;
			BgzfDeflate<> writer(out, level, false);
			// One byte short of a full buffer, so nothing may be written until put() supplies the
			// last one.
			std::string const data = lztest::textBytes(65535);
			writer.write(data.data(), data.size());
			EXPECT_EQ(out.str().size(), 0u);
			writer.put('z');
			EXPECT_GT(out.str().size(), 0u);
		}
		{
			std::ostringstream out;
			BgzfDeflate<> writer(out, level, false);
			std::string const data = lztest::textBytes(65535);
			writer.write(data.data(), data.size());
			EXPECT_EQ(out.str().size(), 0u);
			// A buffer that never filled is written here, with its 65535 bytes intact.
			writer.addEOFBlock();
			EXPECT_EQ(decompress(out.str()), data);
		}
	}
	// level 0 fills smaller buffers, each of which fits one stored block
	std::ostringstream out;
	BgzfDeflate<> writer(out, 0, false);
	// The buffer size at level 0. Stored data does not shrink, so a block holds less than 65536
	// bytes of input to leave room for what surrounds it.
	uint64_t const bound = BgzfDeflateZStreamBase::computeDeflateBound(0);
	EXPECT_LE(bound, 65536u);
	std::string const data = lztest::randomBytes(bound);
	writer.write(data.data(), data.size() - 1);
	EXPECT_EQ(out.str().size(), 0u);
	writer.put(data.back());
	// Exactly one block comes out: the stored bytes plus 31 bytes of framing.
	EXPECT_EQ(lztest::blockSizes(out.str()), std::vector<uint64_t>({bound + 31}));
}

TEST(BgzfDeflate, DestructionWithoutEOFBlockWritesNothingBuffered)
{
	std::ostringstream out;
	{
		// The three bytes stay in the buffer and are dropped with the writer, unlike
		// BgzfDeflateParallel, whose destructor finishes the file.
		BgzfDeflate<> writer(out, -1, false);
		writer.write("abc", 3);
	}
	EXPECT_EQ(out.str().size(), 0u);
}

TEST(BgzfDeflate, FlushOfEmptyBufferWritesNoBlock)
{
	std::ostringstream out;
	BgzfDeflate<> writer(out, -1, false);
	EXPECT_EQ(writer.flush(), 0u);
	writer.write("abc", 3);
	// flush() returns the number of compressed bytes it wrote, which after the first real flush is
	// the length of the whole stream.
	uint64_t const c = writer.flush();
	EXPECT_EQ(c, out.str().size());
	EXPECT_EQ(writer.flush(), 0u);
	EXPECT_EQ(out.str().size(), c);
	writer.addEOFBlock();
	// One block for "abc" and the end block; the two empty flushes left no trace.
	EXPECT_EQ(lztest::blockSizes(out.str()).size(), 2u);
	EXPECT_EQ(decompress(out.str()), "abc");
}

TEST(BgzfDeflate, CallbacksSeeEveryBlockInRegistrationOrder)
{
	std::vector<int> order;
	RecordingCallback first(&order, 1), second(&order, 2);
	std::ostringstream out;
	// Two full buffers of 65536 bytes and one of 18928 make three data blocks; with the end block
	// each callback is called four times.
	std::string const data = lztest::textBytes(150000);
	{
		BgzfDeflate<> writer(out, -1, false);
		writer.registerBlockOutputCallback(&first);
		writer.registerBlockOutputCallback(&second);
		writer.write(data.data(), data.size());
		writer.addEOFBlock();
	}
	ASSERT_EQ(first.blocks.size(), lztest::blockSizes(out.str()).size());
	ASSERT_EQ(first.blocks.size(), 4u);
	std::string u, c;
	for (auto const & [ub, wasnull, cb] : first.blocks)
	{
		u += ub;
		c += cb;
	}
	EXPECT_EQ(u, data);
	// The compressed pieces joined together are the file itself, so a callback can compute a
	// checksum over the output without reading it back.
	EXPECT_EQ(c, out.str());
	EXPECT_TRUE(std::get<1>(first.blocks.back()));
	EXPECT_EQ(std::get<2>(first.blocks.back()), eofBlock);
	EXPECT_EQ(first.blocks, second.blocks);
	// Both callbacks run for one block before the next block starts.
	EXPECT_EQ(order, std::vector<int>({1, 2, 1, 2, 1, 2, 1, 2}));

	// an empty file: the callback gets (null, 0, the end block, 28)
	RecordingCallback empty;
	std::ostringstream out2;
	BgzfDeflate<> writer(out2, -1, false);
	writer.registerBlockOutputCallback(&empty);
	writer.addEOFBlock();
	ASSERT_EQ(empty.blocks.size(), 1u);
	EXPECT_TRUE(std::get<1>(empty.blocks[0]));
	EXPECT_EQ(std::get<2>(empty.blocks[0]), eofBlock);
}

TEST(BgzfDeflate, FailedOutputStreamIsAnError)
{
	std::ostringstream out;
	out.setstate(std::ios::badbit);
	RecordingCallback cb;
	BgzfDeflate<> writer(out, -1, false);
	writer.registerBlockOutputCallback(&cb);
	// Succeeds in spite of the bad stream, because three bytes only go to the buffer; the failure
	// shows when addEOFBlock() writes them.
	writer.write("abc", 3);
	try
	{
		writer.addEOFBlock();
		// Returns from the test if nothing was thrown; it does not throw by itself, so the handler
		// below cannot hide it.
		FAIL() << "no exception";
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_EQ(std::string(ex.what()), "failed to write compressed data to bgzf stream.\n");
	}
	// A callback is told of a block only after the stream has taken it, so it never counts data
	// that is not in the file.
	EXPECT_TRUE(cb.blocks.empty());
}

// Guards of memory stay in release builds: an input buffer larger than a block would let the
// compressor write past its output buffer, so it aborts at construction.
TEST(BgzfDeflateDeathTest, InputBufferLargerThanABlockAborts)
{
	// This style runs the test afresh in a new process instead of just forking, which matters in a
	// binary whose other tests may start threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// One byte over the limit is the smallest size that must abort. The pattern ends before the
	// right-hand side of the condition, so the match does not depend on how the limit is spelled
	// there.
	EXPECT_DEATH(BgzfDeflateInputBufferBase B(BgzfConstants::getBgzfMaxBlockSize() + 1), "assertion failed: bufsize <= ");
}
