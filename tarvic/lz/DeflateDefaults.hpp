/*
 * DeflateDefaults: the default compression level (-1, the compressor's default).
 */
#ifndef TARVIC_LZ_DEFLATEDEFAULTS_HPP
#define TARVIC_LZ_DEFLATEDEFAULTS_HPP

namespace tarvic
{
	namespace lz
	{
		struct DeflateDefaults
		{
			static int getDefaultLevel() { return -1; }
		};
	}
}
#endif
