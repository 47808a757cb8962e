/*
 * BgzfStreamWrapper: std::istream over a BgzfStreamWrapperBuffer on a BgzfInflate.
 */
#ifndef TARVIC_LZ_BGZFSTREAMWRAPPER_HPP
#define TARVIC_LZ_BGZFSTREAMWRAPPER_HPP

#include <tarvic/lz/BgzfStreamWrapperBuffer.hpp>
#include <tarvic/lz/StreamWrapper.hpp>

namespace tarvic
{
	namespace lz
	{
		template<typename source_type>
		using BgzfStreamWrapper = StreamWrapper<source_type, BgzfBlockRefill>;
	}
}
#endif
