/*
 * GzipHeaderConstantsBase: byte-level helpers for gzip member headers and trailers (RFC 1952).
 * getByte(in, copy) reads one byte (also writing it to copy when given); the end of input is the
 * TarvicException "GzipHeader::getByte(): reached unexpected end of file (broken file?)".
 * getLEInteger reads an n-byte little-endian number; putLEInteger writes the n low bytes of a
 * value; writeSimpleHeader writes the 10-byte header 1f 8b 08 00, MTIME 0, XFL 0, OS 255 and
 * returns 10.
 * checkGzipMagic(in): whether the next two bytes of in are the gzip magic 1f 8b. It consumes
 * nothing: the bytes read are put back (the stream must take two bytes back), and an end of
 * input met by the test is cleared from the stream's state. A stream already failed is not read
 * and answers false.
 */
#ifndef TARVIC_LZ_GZIPHEADERCONSTANTSBASE_HPP
#define TARVIC_LZ_GZIPHEADERCONSTANTSBASE_HPP

#include <cstdint>
#include <istream>
#include <ostream>

namespace tarvic
{
	namespace lz
	{
		struct GzipHeaderConstantsBase
		{
			static constexpr uint8_t ID1 = 0x1f;
			static constexpr uint8_t ID2 = 0x8b;
			static constexpr uint8_t CM = 8;
			static constexpr uint8_t FTEXT = 1;
			static constexpr uint8_t FHCRC = 2;
			static constexpr uint8_t FEXTRA = 4;
			static constexpr uint8_t FNAME = 8;
			static constexpr uint8_t FCOMMENT = 16;

			static uint8_t getByte(std::istream & in, std::ostream * copy = nullptr);
			static unsigned int getByteAsWord(std::istream & in, std::ostream * copy = nullptr);
			static uint64_t getLEInteger(std::istream & in, unsigned int n, std::ostream * copy = nullptr);
			static void putLEInteger(std::ostream & out, uint64_t v, unsigned int n);
			static uint64_t writeSimpleHeader(std::ostream & out);
			static bool checkGzipMagic(std::istream & in);
		};
	}
}
#endif
