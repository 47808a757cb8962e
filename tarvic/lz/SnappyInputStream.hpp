/*
 * SnappyInputStream: reads the bytes of a sequence of snappy blocks (see SnappyOutputStream) from
 * an input stream (not owned).
 *
 * SnappyInputStream(in, readpos, setpos, endpos): the first block is read at file offset readpos;
 * with setpos the stream is positioned at each block before it is read, so several readers can
 * share one stream, each in its own range; no block is started at or after endpos, nor after the
 * end of the input.
 * get() returns the next byte (0-255) or -1 at the end (or throws "EOF in SnappyInputStream::get()"
 * after setEofThrow(true)); it is inline while the current block lasts. read(p, n) returns the
 * bytes copied (fewer than n only at the end); gcount() is the count of the last get, read or
 * skip. available()/current()/skip(n) expose the rest of the current block (no refill).
 * setStream(other) makes later blocks come from another stream (not owned) over the same file,
 * for a reader with setpos that is handed between threads, each with a stream of its own.
 * Before a block is decompressed its lengths are checked: the uncompressed length must be the one
 * the snappy data announces, must be possible for the compressed length, and the compressed
 * length must fit in what the file still holds. Errors are TarvicExceptions: a truncated block
 * (NumberSerialisation or IStreamWrapper errors) and "Failed to decompress snappy compressed
 * data, comp=<C>, uncomp=<U>:" followed by the reason.
 */
#ifndef TARVIC_LZ_SNAPPYINPUTSTREAM_HPP
#define TARVIC_LZ_SNAPPYINPUTSTREAM_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct SnappyInputStream
		{
			typedef SnappyInputStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			std::istream * in;
			uint64_t readpos;
			bool const setpos;
			uint64_t const endpos;
			tarvic::autoarray::AutoArray<char> B;
			char * pa;
			char * pc;
			char * pe;
			uint64_t gcnt;
			bool eofthrow;

			// end of the input, noted when first needed and looked up again before a block is
			// called truncated (-1: not known yet, -2: unknown)
			int64_t fileend;

			SnappyInputStream(std::istream & rin, uint64_t const rreadpos = 0, bool const rsetpos = false,
				uint64_t const rendpos = std::numeric_limits<uint64_t>::max());

			SnappyInputStream(SnappyInputStream const &) = delete;
			SnappyInputStream & operator=(SnappyInputStream const &) = delete;

			// the byte from the current block when there is one; the next block or the end
			// out of line
			int get()
			{
				if (pc != pe)
				{
					gcnt = 1;
					return static_cast<uint8_t>(*(pc++));
				}
				return getRefill();
			}
			uint64_t read(char * p, uint64_t n);
			// the bytes of the current block not read yet, for readers that decode in place:
			// available() of them start at current(); skip(n) (n at most available()) passes
			// over n of them as read(p, n) would
			uint64_t available() const { return static_cast<uint64_t>(pe - pc); }
			char const * current() const { return pc; }
			void skip(uint64_t const n)
			{
				pc += n;
				gcnt = n;
			}
			uint64_t gcount() const { return gcnt; }
			void setEofThrow(bool const v) { eofthrow = v; }
			void setStream(std::istream & rin) { in = &rin; }

			private:
			int getRefill();
			bool fillBuffer();
			int64_t bytesLeftInFile();
		};
	}
}
#endif
