/*
 * SnappyCompress: one buffer in snappy's compressed format (libsnappy).
 *
 * compress(in, n, out) replaces out by the compressed form of n bytes and returns its size.
 * uncompress(in, n, out) replaces out by the uncompressed form of n compressed bytes.
 * uncompress(source, out) decompresses the bytes of a snappy::Source into out, which must hold
 * the uncompressed length the data announces (getUncompressedLength).
 * getUncompressedLength(in, n, len) reads the announced length from the first bytes of the
 * compressed data; false when they are no valid length.
 * Corrupt data is a TarvicException.
 */
#ifndef TARVIC_LZ_SNAPPYCOMPRESS_HPP
#define TARVIC_LZ_SNAPPYCOMPRESS_HPP

#include <snappy-sinksource.h>
#include <cstdint>
#include <string>

namespace tarvic
{
	namespace lz
	{
		struct SnappyCompress
		{
			static uint64_t compress(char const * in, uint64_t n, std::string & out);
			static void uncompress(char const * in, uint64_t n, std::string & out);
			static void uncompress(::snappy::Source * source, char * out);
			static bool getUncompressedLength(char const * in, uint64_t n, uint64_t & len);
		};
	}
}
#endif
