/*
 * CharArrayInputStream: a std::istream over the caller's character range [begin, end).
 */
#ifndef TARVIC_AIO_CHARARRAYINPUTSTREAM_HPP
#define TARVIC_AIO_CHARARRAYINPUTSTREAM_HPP

#include <tarvic/aio/CharArrayInputStreamBuffer.hpp>
#include <istream>

namespace tarvic
{
	namespace aio
	{
		struct CharArrayInputStream : public CharArrayInputStreamBuffer, public std::istream
		{
			CharArrayInputStream(char * begin, char * end)
			: CharArrayInputStreamBuffer(begin, end), std::istream(static_cast<std::streambuf *>(this))
			{
			}
		};
	}
}
#endif
