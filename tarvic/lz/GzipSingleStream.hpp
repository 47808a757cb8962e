/*
 * GzipSingleStream: reader of one gzip member at a time from a stream that allows putting back
 * up to 65536 bytes (the StreamWrapper inside GzipStream).
 *
 * startNewBlock() reads and checks the next member header and starts inflating. read(p, n)
 * delivers the member's bytes; at the member's end it checks the trailer (CRC-32 and length of
 * the data) and returns 0 from then on until the next startNewBlock(). A member cut short, a
 * wrong CRC-32 or a wrong length is a TarvicException.
 */
#ifndef TARVIC_LZ_GZIPSINGLESTREAM_HPP
#define TARVIC_LZ_GZIPSINGLESTREAM_HPP

#include <tarvic/lz/Inflate.hpp>
#include <istream>

namespace tarvic
{
	namespace lz
	{
		struct GzipSingleStream
		{
			std::istream & in;
			Inflate inflater;
			bool eof;

			GzipSingleStream(std::istream & rin);

			void startNewBlock();
			uint64_t read(char * p, uint64_t n);
		};
	}
}
#endif
