/*
 * Tests the block format of the snappy streams from both ends. Bytes written through
 * SnappyOutputStream are compared with blocks assembled by hand from two big-endian lengths and
 * the compressed data, and such hand-made blocks, whole or broken, are fed to SnappyInputStream.
 * Helpers turn a stream into a string and an exception into its message, so outcomes are compared
 * as text. The last test puts two runs into one file and reads them back by offsets taken right
 * after a flush, where an offset falls on a block boundary.
 */
#include "ExceptionMessage.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/SnappyOutputStream.hpp>
#include <tarvic/lz/SnappyInputStream.hpp>
#include <tarvic/lz/SnappyFileOutputStream.hpp>
#include <tarvic/lz/SnappyFileInputStream.hpp>
#include <tarvic/lz/SnappyOffsetFileInputStream.hpp>
#include <tarvic/lz/SnappyInputStreamArrayFile.hpp>
#include <tarvic/lz/SnappyCompress.hpp>
#include "LzTestSupport.hpp"

#include <functional>
#include <sstream>

using namespace tarvic::lz;

namespace
{
	// Stops at the first read that returns 0, so pieces shorter than asked for are fine; a broken
	// block leaves this function as an exception.
	std::string readAll(SnappyInputStream & in, uint64_t piece = 1000)
	{
		std::string out, buf(piece, '\0');
		while (uint64_t const n = in.read(&buf[0], piece))
			out.append(buf.data(), n);
		return out;
	}

	// The text "no error" stands for a call that did not throw, so a test can check either for a
	// certain message or just for some failure.
	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no error"); }

	// Most significant byte first: i = 0 shifts by 56 and i = 7 by 0, so 5 becomes seven zero
	// bytes followed by 05.
	std::string be64(uint64_t v)
	{
		std::string s(8, '\0');
		for (int i = 0; i < 8; ++i)
			s[i] = static_cast<char>((v >> (56 - 8 * i)) & 0xff);
		return s;
	}

	// The order of the header is fixed: uncompressed length, compressed length, then the data. For
	// "hello" the first eight bytes encode 5.
	std::string snappyBlock(std::string const & data)
	{
		std::string c;
		SnappyCompress::compress(data.data(), data.size(), c);
		return be64(data.size()) + be64(c.size()) + c;
	}
}

TEST(Snappy, RoundTripsAndBlockLayout)
{
	// The longest inputs exceed even the largest buffer, so with each size some input fills the
	// buffer in the middle of writing.
	for (uint64_t bufsize : {1, 7, 4096, 65536})
		for (std::string const & data : {std::string(), std::string("a"), lztest::textBytes(100000), lztest::randomBytes(70000)})
		{
			SCOPED_TRACE(std::to_string(bufsize) + " " + std::to_string(data.size()));
			std::ostringstream out;
			{
				// The inner scope ends the writer before out is read. Nothing calls flush here, so
				// the destructor has to emit the last partial block.
				SnappyOutputStream<> w(out, bufsize);
				w.write(data.data(), data.size() / 2);
				for (uint64_t i = data.size() / 2; i < data.size(); ++i)
					w.put(static_cast<uint8_t>(data[i]));
			}
			std::istringstream in(out.str());
			SnappyInputStream r(in);
			EXPECT_EQ(readAll(r), data);
			// Without data no block is written at all, not even a header with length zero.
			if (data.empty())
			{
				EXPECT_EQ(out.str(), "");
			}
		}
	// one block by hand: lengths big-endian, then snappy data
	std::ostringstream out;
	SnappyOutputStream<> w(out, 100);
	// Five bytes do not fill the buffer of 100, so they stay pending until the flush and come out
	// as exactly one block.
	w.write("hello", 5);
	w.flush();
	EXPECT_EQ(out.str(), snappyBlock("hello"));
}

TEST(Snappy, OffsetsAndFlush)
{
	std::ostringstream out;
	SnappyOutputStream<> w(out, 64);
	// The first number counts the bytes already in the output stream, the second the uncompressed
	// bytes still pending for the next block.
	typedef std::pair<uint64_t, uint64_t> off;
	EXPECT_EQ(w.getOffset(), off(0, 0));
	// A flush with nothing pending must not emit an empty block, or the offsets of a run would
	// shift.
	w.flush();
	EXPECT_EQ(out.str().size(), 0u);
	w.write("abc", 3);
	EXPECT_EQ(w.getOffset(), off(0, 3));
	w.flush();
	uint64_t const total = out.str().size();
	EXPECT_EQ(w.getOffset(), off(total, 0));
	w.write("defgh", 5);
	EXPECT_EQ(w.getOffset(), off(total, 5));

	std::ostringstream bad;
	bad.setstate(std::ios::badbit);
	SnappyOutputStream<> wb(bad, 64);
	// The put stands outside errorOf: one byte fits the buffer of 64, so the failed stream is not
	// noticed before the flush.
	wb.put('x');
	EXPECT_NE(errorOf([&]() { wb.flush(); }), "no error");
}

// Blocks packed away from the stream and written with writePacked are the bytes that writing
// the same stretch between two flushes gives, whatever the stretch's size against the buffer;
// the offsets count them, and a failed stream is reported.
TEST(Snappy, PackedBlocksEqualWrittenOnes)
{
	for (uint64_t const bufsize : {1, 7, 4096})
		for (std::string const & data : {std::string(), std::string("a"), lztest::textBytes(10000), lztest::randomBytes(9000)})
		{
			SCOPED_TRACE(std::to_string(bufsize) + " " + std::to_string(data.size()));
			std::ostringstream direct, packedOut;
			{
				SnappyOutputStream<> w(direct, bufsize);
				w.write("xyz", 3);
				w.flush();
				w.write(data.data(), data.size());
				w.flush();
				w.write("tail", 4);
			}
			std::string packed, comp;
			// Packing needs no stream, but it has to be given the writer's buffer size, because
			// that size decides where the data is cut into blocks.
			SnappyOutputStream<>::pack(data.data(), data.size(), bufsize, packed, comp);
			{
				SnappyOutputStream<> w(packedOut, bufsize);
				EXPECT_EQ(w.getBufferSize(), bufsize);
				// the pending bytes go first, as a block of their own
				w.write("xyz", 3);
				w.writePacked(packed.data(), packed.size());
				// Nothing is pending after writePacked, so the second number is 0. This holds for
				// empty data too: the pending "xyz" must go out even when no packed bytes follow.
				EXPECT_EQ(w.getOffset(), std::make_pair(static_cast<uint64_t>(packedOut.str().size()), uint64_t(0)));
				w.write("tail", 4);
			}
			EXPECT_TRUE(packedOut.str() == direct.str());
		}
	std::ostringstream bad;
	bad.setstate(std::ios::badbit);
	SnappyOutputStream<> wb(bad, 64);
	EXPECT_NE(errorOf([&]() { wb.writePacked("x", 1); }), "no error");
}

TEST(Snappy, GetAndEofThrow)
{
	std::istringstream in(snappyBlock("xy"));
	SnappyInputStream r(in);
	EXPECT_EQ(r.get(), 'x');
	EXPECT_EQ(r.gcount(), 1u);
	EXPECT_EQ(r.get(), 'y');
	// At the end get() returns -1 with a count of 0; after setEofThrow(true) the same call throws
	// instead.
	EXPECT_EQ(r.get(), -1);
	EXPECT_EQ(r.gcount(), 0u);
	r.setEofThrow(true);
	EXPECT_EQ(errorOf([&]() { r.get(); }), "EOF in SnappyInputStream::get()\n");

	// Byte ff has to arrive as 255. Passed on as a signed char it would become -1 and look like
	// the end of the input.
	std::istringstream in2(snappyBlock(std::string(1, '\xff')));
	SnappyInputStream r2(in2);
	EXPECT_EQ(r2.get(), 255);
}

// The view of the current block: available()/current() show what is left of it, skip() passes
// over bytes as read() would, and get() goes on to the next block where the view ends.
TEST(Snappy, BlockViewAndSkip)
{
	std::istringstream in(snappyBlock("abcde") + snappyBlock("fg"));
	SnappyInputStream r(in);
	// No block is loaded before the first read, so an empty view does not mean the end of the
	// data.
	EXPECT_EQ(r.available(), 0u);
	EXPECT_EQ(r.get(), 'a');
	ASSERT_EQ(r.available(), 4u);
	EXPECT_EQ(std::string(r.current(), 4), "bcde");
	r.skip(3);
	EXPECT_EQ(r.gcount(), 3u);
	EXPECT_EQ(r.available(), 1u);
	EXPECT_EQ(r.get(), 'e');
	EXPECT_EQ(r.available(), 0u);
	EXPECT_EQ(r.get(), 'f');
	EXPECT_EQ(r.gcount(), 1u);
	EXPECT_EQ(std::string(r.current(), r.available()), "g");
	r.skip(1);
	EXPECT_EQ(r.get(), -1);
	EXPECT_EQ(r.available(), 0u);
}

TEST(Snappy, BrokenBlocksAreErrors)
{
	std::string const data = lztest::textBytes(5000);
	std::string const good = snappyBlock(data);
	std::string c;
	SnappyCompress::compress(data.data(), data.size(), c);
	// substr(8) drops only the first length, so the block keeps its true compressed length and
	// data and claims 4999 bytes where 5000 come out.
	std::string wrongU = be64(4999) + good.substr(8);
	std::string hugeU = be64(uint64_t(1) << 50) + good.substr(8);
	std::string hugeC = be64(5000) + be64(uint64_t(1) << 40) + c;
	// As long as the real compressed data, so both lengths fit the input and only the content is
	// wrong.
	std::string garbage = be64(5000) + be64(c.size()) + std::string(c.size(), '\x7f');
	// The compressed length includes the three extra bytes, so they lie inside the block and not
	// in front of a next one.
	std::string trailing = be64(5000) + be64(c.size() + 3) + c + "abc";

	std::string const prefix = "Failed to decompress snappy compressed data, comp=";
	struct Case { char const * name; std::string input; std::string expect; };
	// Each expectation is the beginning of a message. The cut at 12 bytes falls inside the second
	// length, so reading the number fails before any data is decompressed.
	std::vector<Case> const cases = {
		{"cut lengths", good.substr(0, 12), "EOF/failure in ::tarvic::util::NumberSerialisation::deserialiseNumber()"},
		{"cut data", good.substr(0, good.size() - 10), prefix},
		{"uncompressed length differs from the data's", wrongU, prefix + std::to_string(c.size()) + ", uncomp=4999:\n"},
		{"impossible uncompressed length", hugeU, prefix},
		{"compressed length beyond the file", hugeC, prefix},
		{"undecodable data", garbage, prefix},
		{"data after the snappy stream", trailing, prefix},
	};
	for (auto const & cs : cases)
	{
		std::istringstream in(cs.input);
		SnappyInputStream r(in);
		std::string const e = errorOf([&]() { readAll(r); });
		// With position 0, rfind can match only at the start, which makes this a test for a
		// prefix.
		EXPECT_EQ(e.rfind(cs.expect, 0), 0u) << cs.name << ": " << e;
	}
	// a file of a good block and then a cut one still delivers the good block first
	std::istringstream in(good + good.substr(0, 20));
	SnappyInputStream r(in);
	std::string buf(5000, '\0');
	// Asks for exactly the first block's 5000 bytes, so the cut block, 16 bytes of lengths and 4
	// of data, is not needed until the get() below.
	EXPECT_EQ(r.read(&buf[0], 5000), 5000u);
	EXPECT_EQ(buf, data);
	EXPECT_NE(errorOf([&]() { r.get(); }), "no error");
}

TEST(Snappy, ReaderFollowsAFileThatGrows)
{
	std::stringstream file(std::ios::in | std::ios::out | std::ios::binary);
	std::string const a = lztest::textBytes(3000, 4), b = lztest::randomBytes(9000, 5);
	file << snappyBlock(a);
	SnappyInputStream r(file, 0, true);
	std::string buf(a.size(), '\0');
	ASSERT_EQ(r.read(&buf[0], buf.size()), a.size());
	EXPECT_EQ(buf, a);
	// Output needs a stream in good state, so an end-of-file mark left by the reader must be
	// cleared first. Moving the put position leaves the reader's get position alone.
	file.clear();
	file.seekp(0, std::ios::end);
	file << snappyBlock(b);
	EXPECT_EQ(readAll(r), b);
}

TEST(SnappyFile, RunsInOneFileReadThroughArrayAndOffsets)
{
	lztest::TempDir dir;
	std::string const name = dir.file("runs.snappy");
	std::string const run1 = lztest::textBytes(10000, 1), run2 = lztest::textBytes(7000, 2);
	std::vector<uint64_t> offsets;
	{
		SnappyFileOutputStream out(name, 1024);
		// Offsets are taken only at the start and after a flush, so run1 fills the bytes from
		// offsets[0] up to offsets[1] and run2 those up to offsets[2].
		offsets.push_back(out.getOffset().first);
		out.write(run1.data(), run1.size());
		out.snappy.flush();
		offsets.push_back(out.getOffset().first);
		out.write(run2.data(), run2.size());
		out.flush();
		offsets.push_back(out.getOffset().first);
	}
	EXPECT_EQ(offsets.back(), lztest::readFile(name).size());

	{
		SnappyFileInputStream in(name);
		EXPECT_EQ(readAll(in.snappy), run1 + run2);
	}
	{
		// alternate between the two readers sharing one stream
		SnappyInputStreamArrayFile::unique_ptr_type A = SnappyInputStreamArrayFile::construct(name, offsets);
		// Neighbouring offsets bound one reader each, so three offsets give two readers and a
		// single offset, as further below, gives none.
		ASSERT_EQ(A->size(), 2u);
		std::string got1, got2;
		char buf[333];
		bool more = true;
		// Pieces of 333 and 100 bytes let the readers advance at different speeds, so each must
		// resume at its own place. The loop ends only when both return 0 in one round.
		while (more)
		{
			uint64_t const a = (*A)[0].read(buf, sizeof(buf));
			got1.append(buf, a);
			uint64_t const b = (*A)[1].read(buf, 100);
			got2.append(buf, b);
			more = a || b;
		}
		EXPECT_EQ(got1, run1);
		EXPECT_EQ(got2, run2);
		A->setEofThrow(true);
		EXPECT_THROW((*A)[0].get(), tarvic::exception::TarvicException);
	}
	{
		// This reader has a start but no end: from offsets[1] it delivers run2, from offsets[0]
		// both runs.
		SnappyOffsetFileInputStream second(name, offsets[1]);
		EXPECT_EQ(readAll(second.snappy), run2);
		tarvic::aio::InputStreamInstance shared(name);
		SnappyOffsetFileInputStream first(shared, offsets[0]);
		EXPECT_EQ(readAll(first.snappy), run1 + run2);
	}
	{
		// an end beyond the end of the file stops at the end of the file
		std::vector<uint64_t> const far = {offsets[1], offsets[2] + 1000000};
		SnappyInputStreamArrayFile::unique_ptr_type A = SnappyInputStreamArrayFile::construct(name, far);
		EXPECT_EQ(readAll((*A)[0]), run2);
		std::vector<uint64_t> const one = {offsets[0]};
		EXPECT_EQ(SnappyInputStreamArrayFile::construct(name, one)->size(), 0u);
	}
}
