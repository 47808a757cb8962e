/*
 * CharArrayOutputStreamBuffer: a stream buffer whose put area is the caller's range
 * [begin, end). Writing past the end fails (overflow returns end of file), so the stream on top
 * enters the failed state; sync does nothing and succeeds. Bytes written so far are getWritten().
 */
#ifndef TARVIC_AIO_CHARARRAYOUTPUTSTREAMBUFFER_HPP
#define TARVIC_AIO_CHARARRAYOUTPUTSTREAMBUFFER_HPP

#include <cstdint>
#include <streambuf>

namespace tarvic
{
	namespace aio
	{
		struct CharArrayOutputStreamBuffer : public std::streambuf
		{
			char * const cbegin;
			char * const cend;

			CharArrayOutputStreamBuffer(char * begin, char * end) : cbegin(begin), cend(end)
			{
				setp(cbegin, cend);
			}

			CharArrayOutputStreamBuffer(CharArrayOutputStreamBuffer const &) = delete;
			CharArrayOutputStreamBuffer & operator=(CharArrayOutputStreamBuffer const &) = delete;

			uint64_t getWritten() const { return pptr() - pbase(); }

			protected:
			int_type overflow(int_type) override { return traits_type::eof(); }
			int sync() override { return 0; }
		};
	}
}
#endif
