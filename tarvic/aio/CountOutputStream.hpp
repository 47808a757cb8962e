/*
 * CountOutputStream: a std::ostream that only counts the bytes written to it (exception mask
 * badbit; never fails by itself). getCount() includes all bytes after flush(); the destructor
 * flushes.
 */
#ifndef TARVIC_AIO_COUNTOUTPUTSTREAM_HPP
#define TARVIC_AIO_COUNTOUTPUTSTREAM_HPP

#include <tarvic/aio/CountOutputStreamBuffer.hpp>
#include <ostream>

namespace tarvic
{
	namespace aio
	{
		struct CountOutputStream : public CountOutputStreamBuffer, public std::ostream
		{
			CountOutputStream()
			: CountOutputStreamBuffer(), std::ostream(static_cast<std::streambuf *>(this))
			{
				exceptions(std::ios::badbit);
			}
			~CountOutputStream() override
			{
				CountOutputStreamBuffer::sync();
			}
		};
	}
}
#endif
