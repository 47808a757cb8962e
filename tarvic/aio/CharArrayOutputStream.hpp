/*
 * CharArrayOutputStream: a std::ostream into the caller's character range [begin, end); running
 * out of room sets the stream's failed state (no exception).
 */
#ifndef TARVIC_AIO_CHARARRAYOUTPUTSTREAM_HPP
#define TARVIC_AIO_CHARARRAYOUTPUTSTREAM_HPP

#include <tarvic/aio/CharArrayOutputStreamBuffer.hpp>
#include <ostream>

namespace tarvic
{
	namespace aio
	{
		struct CharArrayOutputStream : public CharArrayOutputStreamBuffer, public std::ostream
		{
			CharArrayOutputStream(char * begin, char * end)
			: CharArrayOutputStreamBuffer(begin, end), std::ostream(static_cast<std::streambuf *>(this))
			{
			}
		};
	}
}
#endif
