/*
 * BgzfOutputStream: a std::ostream whose bytes go to another std::ostream (not owned) as BGZF
 * blocks, through the serial writer BgzfDeflate (flush mode: every flush ends a block).
 *
 * BgzfOutputStream(out, level): level -1 is the default level, 0 writes stored blocks.
 * Text collects in a 65,535-byte put area; a full area (plus the character that overflowed it)
 * goes to the writer, which compresses a block whenever its own 65,536-byte buffer is full, so
 * block boundaries follow the writer's buffer, not the text's lines.
 * flush() (sync): hands the put area to the writer and compresses all it holds.
 * addEOFBlock(): writes what the writer still holds, then the 28-byte end-of-file block.
 * Use: write all text, flush(), addEOFBlock(), then check the target stream.
 *
 * A failed write of the target stream throws the writer's TarvicException; badbit is in this
 * stream's exception mask, so the exception reaches the caller of the write or flush instead of
 * being swallowed by std::ostream.
 * The destructors write nothing: a stream destroyed without addEOFBlock() (a failed run) leaves
 * no end-of-file block, so its output does not look complete.
 */
#ifndef TARVIC_LZ_BGZFOUTPUTSTREAM_HPP
#define TARVIC_LZ_BGZFOUTPUTSTREAM_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <tarvic/lz/BgzfDeflate.hpp>

#include <ostream>
#include <streambuf>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateWrapper
		{
			BgzfDeflate<std::ostream> deflater;

			BgzfDeflateWrapper(std::ostream & out, int const level, bool const flushmode)
			: deflater(out, level, flushmode) {}
		};

		struct BgzfOutputStreamBuffer : public BgzfDeflateWrapper, public std::basic_streambuf<char>
		{
			private:
			tarvic::autoarray::AutoArray<char> buffer;

			void doSync()
			{
				std::ptrdiff_t const n = pptr() - pbase();
				// reset first: a throwing write must not leave the bytes to be written again
				setp(buffer.begin(), buffer.begin() + (buffer.size() - 1));
				if (n)
					deflater.write(buffer.begin(), static_cast<unsigned int>(n));
			}

			public:
			BgzfOutputStreamBuffer(std::ostream & out, int const level)
			: BgzfDeflateWrapper(out, level, true), buffer(BgzfConstants::getBgzfMaxBlockSize(), false)
			{
				setp(buffer.begin(), buffer.begin() + (buffer.size() - 1));
			}
			BgzfOutputStreamBuffer(BgzfOutputStreamBuffer const &) = delete;
			BgzfOutputStreamBuffer & operator=(BgzfOutputStreamBuffer const &) = delete;

			~BgzfOutputStreamBuffer() override {}

			void addEOFBlock()
			{
				doSync();
				deflater.addEOFBlock();
			}

			protected:
			int sync() override
			{
				doSync();
				deflater.flush();
				return 0;
			}

			int_type overflow(int_type c) override
			{
				if (!traits_type::eq_int_type(c, traits_type::eof()))
				{
					*pptr() = traits_type::to_char_type(c);
					pbump(1);
				}
				doSync();
				return traits_type::not_eof(c);
			}
		};

		struct BgzfOutputStream : public BgzfOutputStreamBuffer, public std::ostream
		{
			BgzfOutputStream(std::ostream & out, int const level)
			: BgzfOutputStreamBuffer(out, level), std::ostream(static_cast<BgzfOutputStreamBuffer *>(this))
			{
				exceptions(std::ios::badbit);
			}
			~BgzfOutputStream() override {}
		};
	}
}
#endif
