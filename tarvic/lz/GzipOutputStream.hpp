/*
 * GzipOutputStream: std::ostream writing one gzip member through a GzipOutputStreamBuffer.
 * The exception mask holds badbit, so failures reach the caller as TarvicExceptions; flush()
 * makes a full flush point and throws on failure; doTerminate() finishes the member.
 */
#ifndef TARVIC_LZ_GZIPOUTPUTSTREAM_HPP
#define TARVIC_LZ_GZIPOUTPUTSTREAM_HPP

#include <tarvic/lz/GzipOutputStreamBuffer.hpp>
#include <memory>
#include <ostream>

namespace tarvic
{
	namespace lz
	{
		struct GzipOutputStream : public GzipOutputStreamBuffer, public std::ostream
		{
			typedef GzipOutputStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			GzipOutputStream(std::ostream & out, uint64_t const buffersize = 64 * 1024, int const level = -1)
			: GzipOutputStreamBuffer(out, buffersize, level), std::ostream(this)
			{
				exceptions(std::ios::badbit);
			}
		};
	}
}
#endif
