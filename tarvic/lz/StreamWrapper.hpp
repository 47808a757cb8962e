/*
 * StreamWrapper: std::istream over a StreamWrapperBuffer; by default on any source with read
 * and gcount (BgzfStreamWrapper.hpp names the BGZF form).
 */
#ifndef TARVIC_LZ_STREAMWRAPPER_HPP
#define TARVIC_LZ_STREAMWRAPPER_HPP

#include <tarvic/lz/StreamWrapperBuffer.hpp>
#include <istream>

namespace tarvic
{
	namespace lz
	{
		template<typename _source_type, typename _refill_type = StreamReadRefill>
		struct StreamWrapper : public StreamWrapperBuffer<_source_type, _refill_type>, public std::istream
		{
			typedef _source_type source_type;
			typedef StreamWrapperBuffer<_source_type, _refill_type> buffer_type;

			StreamWrapper(source_type & source, uint64_t const buffersize, uint64_t const pushbackspace)
			: buffer_type(source, buffersize, pushbackspace), std::istream(this)
			{
			}
		};
	}
}
#endif
