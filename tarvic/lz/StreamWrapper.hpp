/*
 * StreamWrapper: std::istream over a StreamWrapperBuffer on any source with read and gcount.
 */
#ifndef TARVIC_LZ_STREAMWRAPPER_HPP
#define TARVIC_LZ_STREAMWRAPPER_HPP

#include <tarvic/lz/StreamWrapperBuffer.hpp>
#include <istream>

namespace tarvic
{
	namespace lz
	{
		template<typename _source_type>
		struct StreamWrapper : public StreamWrapperBuffer<_source_type>, public std::istream
		{
			typedef _source_type source_type;

			StreamWrapper(source_type & source, uint64_t const buffersize, uint64_t const pushbackspace)
			: StreamWrapperBuffer<source_type>(source, buffersize, pushbackspace), std::istream(this)
			{
			}
		};
	}
}
#endif
