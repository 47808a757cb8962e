/*
 * Checks the serial BGZF reader against blocks built in memory, both through BgzfInflateStream,
 * which yields one run of bytes, and through BgzfInflate, which yields one block per call. Damaged
 * input is made by overwriting bytes at fixed places in a good block, and the exact message of the
 * resulting exception is compared. Further tests cover the copy of the compressed input, reading
 * between two virtual offsets, and the putback of StreamWrapper. The CRC switch is a static shared
 * by the whole process, so a test that changes it has to restore it.
 */
#include "ExceptionMessage.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/BgzfDeflate.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>
#include <tarvic/lz/BgzfInflate.hpp>
#include <tarvic/lz/StreamWrapper.hpp>
#include "LzTestSupport.hpp"

#include <functional>
#include <iterator>
#include <sstream>

using namespace tarvic::lz;

namespace
{
	std::string const eofBlock = BgzfDeflateBase::getEOFBlock();

	std::string block(std::string const & data, int level = -1) { return lztest::bgzfBlock(data, level); }

	std::string readAll(std::string const & data)
	{
		std::istringstream in(data);
		BgzfInflateStream bgzf(in);
		return std::string(std::istreambuf_iterator<char>(bgzf), std::istreambuf_iterator<char>());
	}

	// Gives the message of the exception f throws, or "no error" if it returns normally, so a
	// missing error shows up as a plain string mismatch.
	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no error"); }

	std::string readError(std::string const & data)
	{
		return errorOf([&]() { readAll(data); });
	}

	// Stores v lowest byte first, as the gzip footer does: 65537 becomes the bytes 01 00 01 00.
	// The four bytes must already exist in s.
	void setLE32(std::string & s, uint64_t pos, uint32_t v)
	{
		for (int i = 0; i < 4; ++i)
			s[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
	}

	// Flushing an ostream calls sync() on its buffer, so syncs counts the flushes that reach the
	// copy stream.
	struct FlushCounter : public std::stringbuf
	{
		int syncs = 0;
		int sync() override { ++syncs; return std::stringbuf::sync(); }
	};
}

TEST(BgzfInflate, ReadsBlocksAndEmptyBlocksInside)
{
	// b fills a block to the maximum of 65536 bytes. The end-of-file block between the two must be
	// passed over as an empty block, not taken as the end.
	std::string const a = lztest::textBytes(1000, 1), b = lztest::textBytes(65536, 2);
	EXPECT_EQ(readAll(block(a) + eofBlock + block(b) + eofBlock), a + b);
	EXPECT_EQ(readAll(eofBlock), "");
	// ISIZE 65536 (the largest) is accepted
	EXPECT_EQ(readAll(block(std::string(65536, 'q')) + eofBlock), std::string(65536, 'q'));
}

TEST(BgzfInflate, AcceptsAnyMtimeXflOs)
{
	std::string blk = block("hello");
	// Bytes 4 to 7 are MTIME, 8 is XFL and 9 is OS; they do not affect decoding, so the reader
	// must not compare them with fixed values.
	for (int i = 4; i <= 9; ++i)
		blk[i] = static_cast<char>(0xa5);
	EXPECT_EQ(readAll(blk + eofBlock), "hello");
}

TEST(BgzfInflate, MalformedInputGivesItsError)
{
	std::string const good = block("some data here");
	std::string const unexpected = "BgzfInflateHeaderBase::readHeader(): invalid header data (unexpected bytes)\n";
	// Changes one byte of the good block and appends the end-of-file block, so the patched byte is
	// the only fault in the input.
	auto patched = [&](uint64_t pos, char v) { std::string s = good; s[pos] = v; return s + eofBlock; };

	std::string isizeTooLarge = good;
	// ISIZE is the last 4 bytes of the block; 65537 is one more than a block may hold.
	setLE32(isizeTooLarge, good.size() - 4, 65537);
	std::string crcWrong = good;
	crcWrong[good.size() - 8] ^= 1;
	std::string isizeWrong = good;
	// The text has 14 bytes. Announcing 13 is within range, so the mismatch only comes out when
	// the data is inflated.
	setLE32(isizeWrong, good.size() - 4, 13);
	// header announcing an empty payload (BSIZE 25)
	std::string zeroPayload = good.substr(0, 18) + std::string(8, '\0');
	zeroPayload[16] = 25;
	std::string zeroPayloadData = zeroPayload;
	// The footer starts at 18, so ISIZE is at 22: 5 bytes are announced with no payload to produce
	// them.
	setLE32(zeroPayloadData, 22, 5);
	std::string tooSmall = good;
	// BSIZE 24 means a block of 25 bytes, one less than the 26 that header and footer need.
	tooSmall[16] = 24;
	tooSmall[17] = 0;

	struct Case { char const * name; std::string input; std::string message; };
	// Offsets 0 to 17 are the header and 18 is the first deflate byte, where 0xff selects the
	// reserved block type 3. In "cut block" the header is read whole, so size - 18 bytes are still
	// wanted, and with 3 cut off size - 21 arrive.
	std::vector<Case> const cases = {
		{"ID1", patched(0, 30), unexpected},
		{"ID2", patched(1, 0), unexpected},
		{"CM", patched(2, 7), unexpected},
		{"FLG", patched(3, 5), unexpected},
		{"XLEN", patched(10, 10), unexpected},
		{"XLEN high byte", patched(11, 1), unexpected},
		{"SI1", patched(12, 'X'), unexpected},
		{"SI2", patched(13, 'X'), unexpected},
		{"SLEN", patched(14, 4), unexpected},
		{"BSIZE below header and footer", tooSmall + eofBlock,
			"BgzfInflateHeaderBase::readHeader(): invalid header data (block size 25 is smaller than header and footer)\n"},
		{"ISIZE too large", isizeTooLarge + eofBlock,
			"BgzfInflateBase::readData(): uncompressed size is too large: 65537 > 65536\n"},
		{"ISIZE differs from data", isizeWrong + eofBlock, "BgzfInflateZStreamBase::zdecompress(): inflate failed\n"},
		{"CRC", crcWrong + eofBlock, "BgzfInflateBase::decompressBlock: broken BGZF file (CRC mismatch)\n"},
		{"corrupt deflate data", patched(18, static_cast<char>(0xff)), "BgzfInflateZStreamBase::zdecompress(): inflate failed\n"},
		{"empty payload, empty data", zeroPayload + eofBlock, "BgzfInflateZStreamBase::zdecompress(): inflate failed\n"},
		{"empty payload, data announced", zeroPayloadData + eofBlock,
			"BgzfInflateBase::readBlock: broken BGZF file (block payloadsize is zero but uncompressed data length is not)\n"},
		{"cut header", good + eofBlock.substr(0, 10), "BgzfInflateHeaderBase::readHeader(): unexpected EOF while reading header\n"},
		{"cut block", good.substr(0, good.size() - 3),
			"BgzfInflateBase::readData(): unexpected eof. Tried to read " + std::to_string(good.size() - 18) + " bytes but got " + std::to_string(good.size() - 21) + "\n"},
		{"missing end-of-file block", good, "BGZF end-of-file block missing: file is truncated\n"},
		{"empty input", std::string(), "BGZF end-of-file block missing: file is truncated\n"},
	};
	for (auto const & c : cases)
		EXPECT_EQ(readError(c.input), c.message) << c.name;
}

TEST(BgzfInflate, MissingEndBlockFailsAfterAllData)
{
	std::string const data = lztest::textBytes(70000);
	std::string c;
	{
		std::ostringstream out;
		BgzfDeflate<> writer(out, -1, false);
		writer.write(data.data(), data.size());
		writer.addEOFBlock();
		// Dropping the 28 bytes of the end-of-file block leaves complete data blocks, so reading
		// exactly 70000 bytes succeeds and only the next get() finds the end missing.
		c = out.str().substr(0, out.str().size() - 28);
	}
	std::istringstream in(c);
	BgzfInflateStream bgzf(in);
	std::string got(data.size(), '\0');
	bgzf.read(&got[0], got.size());
	EXPECT_EQ(got, data);
	EXPECT_THROW(bgzf.get(), tarvic::exception::TarvicException);
}

TEST(BgzfInflate, CrcSwitch)
{
	EXPECT_NE(BgzfInflateBase::checkCrc, 0);
	std::string bad = block("checked data");
	bad[bad.size() - 8] ^= 0x40;
	// Restored before the last check, which needs the CRC test active again, as do later tests in
	// the same process.
	int const saved = BgzfInflateBase::checkCrc;
	BgzfInflateBase::checkCrc = 0;
	EXPECT_EQ(readAll(bad + eofBlock), "checked data");
	BgzfInflateBase::checkCrc = saved;
	EXPECT_EQ(readError(bad + eofBlock), "BgzfInflateBase::decompressBlock: broken BGZF file (CRC mismatch)\n");
}

TEST(BgzfInflate, BufferTooSmall)
{
	// Even an end-of-file block, which holds no data, needs the full 65536 byte buffer.
	std::istringstream in(eofBlock);
	BgzfInflate<std::istream> inflate(in);
	std::vector<char> buf(65535);
	EXPECT_EQ(errorOf([&]() { inflate.readAndInfo(buf.data(), buf.size()); }),
		"BgzfInflate::decompressBlock(): provided buffer is too small: 65535 < 65536\n");
}

TEST(BgzfInflate, ReadAndInfoReportsBlocks)
{
	std::string const b1 = block("abc");
	std::istringstream in(b1 + eofBlock);
	BgzfInflate<std::istream> inflate(in);
	std::vector<char> buf(65536);
	BgzfInflateInfo info = inflate.readAndInfo(buf.data(), buf.size());
	EXPECT_EQ(info.blocksize, b1.size());
	EXPECT_EQ(info.uncompressed, 3u);
	EXPECT_FALSE(info.streameof);
	EXPECT_EQ(std::string(buf.data(), 3), "abc");
	info = inflate.readAndInfo(buf.data(), buf.size());
	EXPECT_EQ(info.blocksize, 28u);
	EXPECT_EQ(info.uncompressed, 0u);
	EXPECT_TRUE(info.streameof);
}

TEST(BgzfInflate, CopyStreamGetsTheCompressedBytes)
{
	std::string const input = block("first") + eofBlock + block("second") + eofBlock;
	std::istringstream in(input);
	FlushCounter counter;
	std::ostream copy(&counter);
	BgzfInflateStream bgzf(in, copy);
	// The extra parentheses around the first argument keep this from being parsed as a function
	// declaration.
	std::string const got((std::istreambuf_iterator<char>(bgzf)), std::istreambuf_iterator<char>());
	EXPECT_EQ(got, "firstsecond");
	EXPECT_EQ(counter.str(), input);
	// Four blocks but two flushes, as many as there are end-of-file blocks in the input.
	EXPECT_EQ(counter.syncs, 2);

	std::istringstream in2(input);
	std::ostringstream failed;
	// With badbit set beforehand, the first block already fails to be copied, so a single get() is
	// enough.
	failed.setstate(std::ios::badbit);
	BgzfInflateStream bgzf2(in2, failed);
	EXPECT_EQ(errorOf([&]() { bgzf2.get(); }), "BgzfInflate::readAndInfo(): failed to write compressed input to copy stream.\n");
}

TEST(BgzfInflate, RangesBetweenVirtualOffsets)
{
	// three data blocks and the end block
	std::string const a = lztest::textBytes(3000, 5), b = lztest::textBytes(4000, 6), c = lztest::textBytes(5000, 7);
	std::string const ba = block(a), bb = block(b), bc = block(c);
	std::string const file = ba + bb + bc + eofBlock;
	// File offsets at which the blocks of a, b, c and the end-of-file block start.
	uint64_t const oa = 0, ob = ba.size(), oc = ba.size() + bb.size(), oe = oc + bc.size();

	// Each end of the range is a pair: the file offset of a block and an offset into its
	// uncompressed data. The end is exclusive.
	auto range = [&](uint64_t sb, uint64_t ss, uint64_t eb, uint64_t es) {
		std::istringstream in(file);
		in.seekg(17); // the reader positions the stream itself
		BgzfInflateStream bgzf(in, BgzfVirtualOffset(sb, ss), BgzfVirtualOffset(eb, es));
		return std::string(std::istreambuf_iterator<char>(bgzf), std::istreambuf_iterator<char>());
	};

	struct Case { char const * name; uint64_t sb, ss, eb, es; std::string expect; };
	// Across three blocks, a.substr(2999) is the last byte of a, then comes all of b, and the end
	// (oc, 1) adds one byte of c. An end at (ob, 0) takes nothing from b, but one at ob + 5 lies
	// beyond the start of b's block, so b is read whole.
	std::vector<Case> const cases = {
		{"inside one block", ob, 100, ob, 250, b.substr(100, 150)},
		{"equal offsets", ob, 100, ob, 100, ""},
		{"whole first block up to next block", oa, 0, ob, 0, a},
		{"across three blocks", oa, 2999, oc, 1, a.substr(2999) + b + c.substr(0, 1)},
		{"up to the end block", ob, 0, oe, 0, b + c},
		{"into the end block", oc, 10, oe + 28, 0, c.substr(10)},
		{"end block offset not a block boundary", oa, 0, ob + 5, 0, a + b},
		{"end before start block", oc, 0, ob, 0, ""},
	};
	for (auto const & cs : cases)
		EXPECT_EQ(range(cs.sb, cs.ss, cs.eb, cs.es), cs.expect) << cs.name;

	// Start and end are in the same block here, so the size in the message is the end offset 200,
	// not the 4000 bytes of b.
	EXPECT_EQ(errorOf([&]() { range(ob, 300, ob, 200); }),
		"BgzfInflate::readAndInfo: offset in start block 300 given via virtual offset is larger than block size 200\n");
	// b has 4000 bytes, so 4001 is the first start offset that is refused.
	EXPECT_EQ(errorOf([&]() { range(ob, 4001, oc, 0); }),
		"BgzfInflate::readAndInfo: offset in start block 4001 given via virtual offset is larger than block size 4000\n");
}

TEST(BgzfInflate, StreamWrapperKeepsPutback)
{
	std::istringstream in("abcdefghij");
	StreamWrapper<std::istream> w(in, 4, 2);
	std::string got;
	char ch;
	while (w.get(ch))
	{
		got += ch;
		// 'e' and 'i' follow 4 and 8 other characters, so the second unget() steps back across a
		// multiple of 4, the first number given to the wrapper. Two steps back from after 'e' make
		// the next reads return 'd' and 'e' again, which gives "abcde", "de", "fghi", "hi", "j".
		if (ch == 'e' || ch == 'i')
		{
			ASSERT_TRUE(w.unget());
			ASSERT_TRUE(w.unget());
			ASSERT_TRUE(w.get(ch));
			got += ch;
			ASSERT_TRUE(w.get(ch));
			got += ch;
		}
	}
	EXPECT_EQ(got, "abcdedefghihij");
}
