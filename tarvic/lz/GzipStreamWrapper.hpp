/*
 * GzipStreamWrapper: owns one GzipStream; a base class making the reader exist before a stream
 * built on it.
 */
#ifndef TARVIC_LZ_GZIPSTREAMWRAPPER_HPP
#define TARVIC_LZ_GZIPSTREAMWRAPPER_HPP

#include <tarvic/lz/GzipStream.hpp>

namespace tarvic
{
	namespace lz
	{
		struct GzipStreamWrapper
		{
			GzipStream gzstream;
			GzipStreamWrapper(std::istream & in) : gzstream(in) {}
		};
	}
}
#endif
