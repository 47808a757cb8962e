/*
 * BgzfStreamWrapper: std::istream over a BgzfStreamWrapperBuffer on a BgzfInflate.
 */
#ifndef TARVIC_LZ_BGZFSTREAMWRAPPER_HPP
#define TARVIC_LZ_BGZFSTREAMWRAPPER_HPP

#include <tarvic/lz/BgzfStreamWrapperBuffer.hpp>
#include <istream>

namespace tarvic
{
	namespace lz
	{
		template<typename _source_type>
		struct BgzfStreamWrapper : public BgzfStreamWrapperBuffer<_source_type>, public std::istream
		{
			typedef _source_type source_type;

			BgzfStreamWrapper(source_type & source, uint64_t const buffersize, uint64_t const pushbackspace)
			: BgzfStreamWrapperBuffer<source_type>(source, buffersize, pushbackspace), std::istream(this)
			{
			}
		};
	}
}
#endif
