/*
 * Checks that text written to BgzfOutputStream comes back unchanged through BgzfInflateStream,
 * whatever the size of the pieces. Written data waits in the stream until it is flushed, and the
 * end-of-file block is added only on request, so compress() writes, flushes and then calls
 * addEOFBlock(), in that order. A target that has failed is reported by an exception from flush().
 */
#include "LzTestSupport.hpp"

#include <tarvic/lz/BgzfInflateStream.hpp>
#include <tarvic/lz/BgzfOutputStream.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

using tarvic::lz::BgzfOutputStream;

namespace
{
	std::string decompressAll(std::string const & data)
	{
		std::istringstream in(data);
		tarvic::lz::BgzfInflateStream bgzf(in);
		return std::string(std::istreambuf_iterator<char>(bgzf), std::istreambuf_iterator<char>());
	}

	// the text written through a BGZF output stream in pieces of the given size, flushed and
	// finished as the VCF programs do
	std::string compress(std::string const & text, uint64_t piece, bool finish = true)
	{
		std::ostringstream out;
		{
			// The inner scope destroys the stream before out is read, so the result includes
			// whatever is written up to then.
			BgzfOutputStream B(out, -1);
			// piece must not be 0, or i would never advance. The last write may be shorter: 65536
			// bytes in pieces of 7 end with one of 2.
			for (uint64_t i = 0; i < text.size(); i += piece)
				B.write(text.data() + i, std::min<uint64_t>(piece, text.size() - i));
			B.flush();
			if (finish)
				B.addEOFBlock();
		}
		return out.str();
	}
}

TEST(BgzfOutputStream, RoundTripsWithEndOfFileBlock)
{
	struct Case { uint64_t size; uint64_t piece; };
	// Covers no data at all, where the write loop does not run, and sizes on both sides of the
	// step from 65535 to 65536.
	Case const cases[] = { { 0, 1 }, { 1, 1 }, { 65535, 65535 }, { 65536, 7 }, { 300000, 1 }, { 300000, 100000 } };
	std::string const eof = tarvic::lz::BgzfDeflateBase::getEOFBlock();
	for (auto const & c : cases)
	{
		SCOPED_TRACE("size " + std::to_string(c.size) + " piece " + std::to_string(c.piece));
		std::string const text = lztest::textBytes(c.size);
		std::string const data = compress(text, c.piece);
		// Guards the unsigned subtraction in the next check, which would wrap around for shorter
		// output.
		ASSERT_GE(data.size(), eof.size());
		EXPECT_EQ(data.substr(data.size() - eof.size()), eof);
		std::vector<uint64_t> const sizes = lztest::blockSizes(data);
		ASSERT_FALSE(sizes.empty());
		EXPECT_NE(sizes.back(), 0u); // no trailing bytes outside a block
		EXPECT_EQ(decompressAll(data), text);
	}
}

TEST(BgzfOutputStream, PutAreaIsCompressedAtFlushNotBefore)
{
	std::ostringstream out;
	BgzfOutputStream B(out, -1);
	std::string const text = lztest::textBytes(65535);
	B.write(text.data(), text.size());
	EXPECT_EQ(out.str().size(), 0u);
	B.flush();
	EXPECT_GT(out.str().size(), 0u);
	B.addEOFBlock();
	EXPECT_EQ(decompressAll(out.str()), text);
}

TEST(BgzfOutputStream, NoEndOfFileBlockWithoutAddEOFBlock)
{
	std::string const eof = tarvic::lz::BgzfDeflateBase::getEOFBlock();
	std::string const data = compress("line\n", 1, false);
	ASSERT_GE(data.size(), eof.size());
	EXPECT_NE(data.substr(data.size() - eof.size()), eof);
}

TEST(BgzfOutputStream, FailedTargetThrows)
{
	std::ostringstream out;
	out.setstate(std::ios::badbit);
	BgzfOutputStream B(out, -1);
	// Only fills the buffer; the bad target is first met in flush().
	B << "text";
	EXPECT_THROW(B.flush(), tarvic::exception::TarvicException);
}
