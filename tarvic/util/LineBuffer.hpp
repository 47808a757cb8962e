/*
 * LineBuffer: hands out the lines of a stream as pointer pairs into one growing buffer.
 *
 * LineBuffer(in, size): reads through the caller's stream (which must outlive the buffer),
 *   starting with a buffer of size bytes, which doubles while a line does not fit.
 * getline(a, e): true with [a, e) the next line without its '\n', or false at the end of the
 *   input. *e is always a '\n' (one is appended to a last line that lacks it). The line stays
 *   valid until the next call.
 * putback(a): a must be the start of the line that getline returned last; the next getline
 *   returns that line again.
 * Throws a TarvicException "tarvic::util::LineBuffer: input error\n" when a read yields nothing
 * before the end of the input (a failed stream), and at construction for a size of 0.
 */
#ifndef TARVIC_UTIL_LINEBUFFER_HPP
#define TARVIC_UTIL_LINEBUFFER_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <cstdint>
#include <istream>
#include <memory>

namespace tarvic
{
	namespace util
	{
		struct LineBuffer
		{
			typedef LineBuffer this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			private:
			std::unique_ptr<std::istream> Pin;
			std::istream & in;
			tarvic::autoarray::AutoArray<char> buffer;
			uint64_t bufsize;
			bool eof;
			char * bufferptra;
			char * bufferptrin;
			char * bufferptrout;
			char * bufferptre;

			uint64_t read(char * p, uint64_t n);

			public:
			LineBuffer(std::istream & rin, uint64_t initsize);
			LineBuffer(LineBuffer const &) = delete;
			LineBuffer & operator=(LineBuffer const &) = delete;

			bool getline(char const * & a, char const * & e);
			void putback(char const * a);
		};
	}
}
#endif
