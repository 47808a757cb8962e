/*
 * GzipHeaderSimple: reads and checks one gzip member header (RFC 1952) and skips its optional
 * fields (FEXTRA, FNAME, FCOMMENT, FHCRC). A wrong magic, an unknown method or a cut header is a
 * TarvicException; unknown flags or XFL values only print a warning on standard error.
 */
#ifndef TARVIC_LZ_GZIPHEADERSIMPLE_HPP
#define TARVIC_LZ_GZIPHEADERSIMPLE_HPP

#include <tarvic/lz/GzipHeaderConstantsBase.hpp>
#include <istream>

namespace tarvic
{
	namespace lz
	{
		struct GzipHeaderSimple : public GzipHeaderConstantsBase
		{
			static void ignoreHeader(std::istream & in);
		};
	}
}
#endif
