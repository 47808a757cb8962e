/*
 * Checks a reader that decompresses gzip members on several threads and hands their data to the
 * caller in file order, through pairs of pointers from next(). Input comes mostly from
 * GzipMemberWriter, whose header stores the size of the whole member at offset 16; the tests use
 * that field to find the members and to damage them. Data before a fault has to be delivered
 * first, and then the fault is thrown. readAll() gathers both into a Result, so each test compares
 * data and message together.
 */
#include "ExceptionMessage.hpp"
#include "LzTestSupport.hpp"
#include <gtest/gtest.h>

#include <tarvic/lz/GzipMemberParallelReader.hpp>
#include <tarvic/lz/GzipMemberWriter.hpp>
#include <tarvic/lz/GzipOutputStream.hpp>

#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <streambuf>

using tarvic::lz::GzipMemberParallelReader;

namespace
{
	std::string const cutText = "[E] gzip member is truncated: input ended inside the compressed data\n";
	std::string const noSizeText = "[E] gzip member is broken: its header holds no member size (not written by GzipMemberWriter)\n";

	// blocksize is the uncompressed size of each member except perhaps the last: 40000 bytes at
	// 5000 give 8 members.
	std::string members(std::string const & data, uint64_t blocksize)
	{
		std::ostringstream out;
		tarvic::lz::GzipMemberWriter W(out, 1, blocksize, 2);
		W.write(data.data(), data.size());
		EXPECT_TRUE(W.finish());
		return out.str();
	}

	// what a reader hands out before its end or its fault, and the fault's message ("" for none)
	struct Result
	{
		std::string data;
		std::string error;
	};

	// Every piece must be non-empty, and next() must go on returning false after the end. After a
	// fault, one more call has to throw the same message, so a caller cannot mistake the fault for
	// the end of the data.
	Result readAll(std::istream & in, uint64_t threads, uint64_t piecesize = 512 * 1024)
	{
		Result R;
		GzipMemberParallelReader G(in, threads, piecesize);
		char const * pa = nullptr;
		char const * pe = nullptr;
		R.error = orvanetest::thrownMessage([&]() {
			while (G.next(pa, pe))
			{
				EXPECT_LT(pa, pe);
				R.data.append(pa, pe);
			}
			EXPECT_FALSE(G.next(pa, pe));
		}, "");
		if (!R.error.empty())
		{
			EXPECT_EQ(orvanetest::thrownMessage([&]() { G.next(pa, pe); }, ""), R.error) << "a fault is thrown again";
		}
		return R;
	}

	Result readAll(std::string const & gz, uint64_t threads, uint64_t piecesize = 512 * 1024)
	{
		std::istringstream in(gz);
		return readAll(in, threads, piecesize);
	}

	uint32_t getLE32(std::string const & s, uint64_t p)
	{
		uint32_t v = 0;
		// Runs from byte 3 down to 0, shifting the highest byte in first; the cast to uint8_t
		// prevents sign extension from char.
		for (unsigned int i = 4; i--;)
			v = (v << 8) | static_cast<uint8_t>(s[p + i]);
		return v;
	}

	void putLE32(std::string & s, uint64_t p, uint32_t v)
	{
		for (unsigned int i = 0; i < 4; ++i, v >>= 8)
			s[p + i] = static_cast<char>(v & 0xff);
	}

	// a stream buffer over a string that fails for good (throws) once limit bytes were read
	struct FailingBuf : public std::streambuf
	{
		std::string data;
		uint64_t limit;
		uint64_t pos = 0;
		FailingBuf(std::string const & rdata, uint64_t rlimit) : data(rdata), limit(rlimit) {}
		// Hands out at most 1000 bytes at a time: with a limit of 2500 and longer data the calls
		// give 1000, 1000 and 500, and the fourth throws. If the data ends before the limit, the
		// result is an ordinary end of file.
		int_type underflow() override
		{
			if (pos >= limit)
				throw std::runtime_error("device failed");
			uint64_t const n = std::min<uint64_t>(1000, std::min<uint64_t>(limit, data.size()) - pos);
			if (!n)
				return traits_type::eof();
			// The get area points straight into data, so the string must not change while the
			// buffer is being read.
			setg(&data[pos], &data[pos], &data[pos] + n);
			pos += n;
			return traits_type::to_int_type(*gptr());
		}
	};
}

TEST(GzipMemberParallelReader, ReadsTheWriterFilesInOrderWithAnyThreadsAndPieces)
{
	// 850003 bytes in total, so the block size 1 << 20 (1048576) puts everything into one member.
	std::string const data = lztest::textBytes(700000) + lztest::randomBytes(150000) + lztest::textBytes(3);
	struct Case
	{
		char const * what;
		std::string gz;
		std::string data;
	} const cases[] = {
		{"small members", members(data, 1000), data},
		{"64 KiB members", members(data, 65536), data},
		{"one member", members(data, 1 << 20), data},
		{"several files and empty members", members(data, 7000) + members("", 10) + members(data, 65536), data + data},
		{"one empty member", members("", 10), ""},
		{"no input", "", ""},
	};
	for (auto const & C : cases)
		for (uint64_t threads : {1, 3, 8})
			for (uint64_t piece : {1, 5000, 512 * 1024})
			{
				SCOPED_TRACE(std::string(C.what) + ", " + std::to_string(threads) + " threads, pieces of " + std::to_string(piece));
				Result const R = readAll(C.gz, threads, piece);
				// EXPECT_TRUE on == below, unlike EXPECT_EQ, does not print the large strings when
				// they differ.
				EXPECT_EQ(R.error, "");
				EXPECT_TRUE(R.data == C.data);
			}
}

TEST(GzipMemberParallelReader, DamagedInputIsAnErrorAfterTheDataBeforeIt)
{
	std::string const data = lztest::textBytes(40000);
	// eight members of 5000 bytes each, and where each ends
	std::string const gz = members(data, 5000);
	std::vector<uint64_t> ends;
	// Hops from member to member by the stored size, which counts header and footer too; the two
	// asserts below confirm that the hops end exactly at the end of the file.
	for (uint64_t p = 0; p < gz.size(); p += getLE32(gz, p + 16))
		ends.push_back(p + getLE32(gz, p + 16));
	ASSERT_EQ(ends.size(), 8u);
	ASSERT_EQ(ends.back(), gz.size());

	// a cut between members holds the members before it; any other cut fails after them
	std::set<uint64_t> cuts(ends.begin(), ends.end());
	// Tries every byte position up to the end of the second member and then every 17th, to keep
	// the run short.
	for (uint64_t k = 1; k < gz.size(); k += (k < ends[1]) ? 1 : 17)
		cuts.insert(k);
	for (uint64_t k : cuts)
	{
		SCOPED_TRACE("cut at " + std::to_string(k));
		uint64_t whole = 0;
		// Counts the members that lie completely before the cut. A cut at ends[1] gives 2, hence
		// 10000 bytes of data.
		while (whole < ends.size() && ends[whole] <= k)
			++whole;
		Result const R = readAll(gz.substr(0, k), 3, 5000);
		// Nothing marks the end of a sequence of gzip members, so a cut exactly between two of
		// them reads as a shorter but valid file.
		bool const between = whole && ends[whole - 1] == k;
		EXPECT_EQ(R.error, between ? "" : cutText);
		EXPECT_TRUE(R.data == data.substr(0, 5000 * whole));
	}

	// damage in the fourth member: the first three are handed out, then the fault
	uint64_t const at = ends[2];
	uint64_t const len = ends[3] - at;
	std::string crc = gz, length = gz, body = gz, nofield = gz, small = gz, huge = gz, bigdata = gz;
	// The footer is the last 8 bytes, CRC-32 before the length. Flipping the lowest length bit
	// turns 5000 into 5001, which is in range but wrong.
	crc[at + len - 8] ^= 1;
	length[at + len - 4] ^= 1;
	body[at + len / 2] ^= 0x55;
	// Offset 12 is the first identifier byte of the header's extra field; with it changed, the
	// size field is no longer recognised.
	nofield[at + 12] = 'X';
	putLE32(small, at + 16, 10);
	putLE32(huge, at + 16, 0xffffffffu);
	putLE32(bigdata, at + len - 4, 0xffffffffu);
	std::string const broken = "[E] gzip member is broken: ";
	struct Case
	{
		char const * what;
		std::string gz;
		std::string message;
	} const cases[] = {
		{"wrong CRC-32", crc, broken + "damaged compressed data, CRC-32 or length\n"},
		{"wrong length", length, broken + "damaged compressed data, CRC-32 or length\n"},
		{"damaged compressed data", body, ""},
		{"no size field", nofield, noSizeText},
		{"size below the smallest member", small, broken + "member size 10 is out of range\n"},
		{"size above the largest member", huge, broken + "member size 4294967295 is out of range\n"},
		{"length above the largest block", bigdata, broken + "data length 4294967295 is out of range\n"},
		{"not gzip", gz.substr(0, at) + lztest::textBytes(1000), broken + "not a gzip member header\n"},
		{"a gzip member of another writer", gz.substr(0, at) + [] {
			std::ostringstream out;
			{
				// An ordinary gzip member is valid but does not say where it ends, so the reader
				// refuses it with the same message as a missing size field.
				tarvic::lz::GzipOutputStream z(out, 64 * 1024, 6);
				z.write("abc", 3);
				z.doTerminate();
			}
			return out.str();
		}(), noSizeText},
	};
	for (auto const & C : cases)
		for (uint64_t threads : {1, 8})
		{
			SCOPED_TRACE(std::string(C.what) + ", " + std::to_string(threads) + " threads");
			Result const R = readAll(C.gz, threads, 1);
			// Damaged compressed data can fail in more than one way, so only the common start of
			// the message is fixed.
			if (C.message.empty())
			{
				EXPECT_TRUE(R.error.rfind(broken, 0) == 0) << R.error;
			}
			else
			{
				EXPECT_EQ(R.error, C.message);
			}
			// Three whole members of 5000 bytes precede the damage, and nothing of the fourth may
			// be handed out.
			EXPECT_TRUE(R.data == data.substr(0, 15000));
		}

	// after the last member
	for (std::string const & tail : {std::string("garbage after the end"), std::string(1, '\0')})
	{
		Result const R = readAll(gz + tail, 2);
		EXPECT_NE(R.error, "");
		EXPECT_TRUE(R.data == data);
	}
}

TEST(GzipMemberParallelReader, AFailingInputReachesTheCaller)
{
	std::string const data = lztest::randomBytes(100000);
	std::string const gz = members(data, 4000);
	// Random data hardly compresses, so half the file still holds several whole members of 4000
	// bytes. An istream catches what its buffer throws and sets badbit, which is why the message
	// speaks of the stream and not of the device.
	FailingBuf buf(gz, gz.size() / 2);
	std::istream in(&buf);
	Result const R = readAll(in, 4, 4000);
	EXPECT_EQ(R.error, "[E] gzip member is broken: the input stream failed\n");
	// How much arrives before the failure is left open; it must be a non-empty prefix of the data.
	EXPECT_TRUE(R.data == data.substr(0, R.data.size()));
	EXPECT_GT(R.data.size(), 0u);
}

TEST(GzipMemberParallelReader, DroppedReadersStop)
{
	// far more data than the slots hold: the workers wait for the caller when it leaves
	std::string const data = lztest::textBytes(3 << 20);
	std::string const gz = members(data, 4096);
	for (uint64_t taken : {0, 1, 5})
		for (uint64_t threads : {1, 4})
		{
			std::istringstream in(gz);
			// Destroyed at the end of each round, before the stream it reads from. With taken 0
			// that happens without a single next() call. A worker left waiting would show as a
			// hang, not as a failed check.
			GzipMemberParallelReader G(in, threads, 4096);
			char const * pa = nullptr;
			char const * pe = nullptr;
			std::string got;
			for (uint64_t i = 0; i < taken; ++i)
			{
				ASSERT_TRUE(G.next(pa, pe));
				got.append(pa, pe);
			}
			EXPECT_TRUE(got == data.substr(0, got.size()));
		}
}
