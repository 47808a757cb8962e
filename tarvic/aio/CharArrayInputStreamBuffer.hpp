/*
 * CharArrayInputStreamBuffer: a stream buffer whose get area is the caller's range [begin, end);
 * end of file once the range is used up. The range is not copied and must outlive the buffer.
 * Seeking inside the range is supported.
 */
#ifndef TARVIC_AIO_CHARARRAYINPUTSTREAMBUFFER_HPP
#define TARVIC_AIO_CHARARRAYINPUTSTREAMBUFFER_HPP

#include <streambuf>

namespace tarvic
{
	namespace aio
	{
		struct CharArrayInputStreamBuffer : public std::streambuf
		{
			CharArrayInputStreamBuffer(char * begin, char * end)
			{
				setg(begin, begin, end);
			}

			CharArrayInputStreamBuffer(CharArrayInputStreamBuffer const &) = delete;
			CharArrayInputStreamBuffer & operator=(CharArrayInputStreamBuffer const &) = delete;

			protected:
			int_type underflow() override
			{
				if (gptr() < egptr())
					return traits_type::to_int_type(*gptr());
				return traits_type::eof();
			}

			pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override
			{
				if (!(which & std::ios_base::in))
					return pos_type(off_type(-1));
				off_type base = 0;
				if (way == std::ios_base::cur)
					base = gptr() - eback();
				else if (way == std::ios_base::end)
					base = egptr() - eback();
				return seekpos(pos_type(base + off), which);
			}

			pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
			{
				off_type const p = off_type(pos);
				if (!(which & std::ios_base::in) || p < 0 || p > egptr() - eback())
					return pos_type(off_type(-1));
				setg(eback(), eback() + p, egptr());
				return pos;
			}
		};
	}
}
#endif
