/*
 * IStreamWrapper: reads exact byte counts from a std::istream (not owned).
 * read(p, n) reads n bytes and returns n; a short read or a failed stream is the
 * TarvicException "tarvic::aio::IStreamWrapper: failed to read data block of size <n>".
 */
#ifndef TARVIC_AIO_ISTREAMWRAPPER_HPP
#define TARVIC_AIO_ISTREAMWRAPPER_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <cstdint>
#include <istream>

namespace tarvic
{
	namespace aio
	{
		struct IStreamWrapper
		{
			std::istream & in;

			IStreamWrapper(std::istream & rin) : in(rin) {}

			uint64_t read(char * p, uint64_t n)
			{
				in.read(p, n);
				if (!in || static_cast<uint64_t>(in.gcount()) != n)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "tarvic::aio::IStreamWrapper: failed to read data block of size " << n << std::endl;
					se.finish();
					throw se;
				}
				return n;
			}
		};
	}
}
#endif
