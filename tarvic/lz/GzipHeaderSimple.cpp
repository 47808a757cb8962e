/*
 * Moves a stream past one gzip member header, leaving it at the first byte of the compressed data.
 * The fixed ten bytes are read first, and their flag byte then decides which variable-length
 * fields must be skipped behind them.
 */
#include <tarvic/lz/GzipHeaderSimple.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <iomanip>
#include <iostream>

namespace tarvic
{
	namespace lz
	{
		void GzipHeaderSimple::ignoreHeader(std::istream & in)
		{
			unsigned int const id1 = getByteAsWord(in);
			unsigned int const id2 = getByteAsWord(in);
			if (id1 != ID1 || id2 != ID2)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "GzipHeader::init(): file starts with non GZIP magic, expected " << std::hex << 0x1f << ":" << 0x8b
					<< " got " << id1 << ":" << id2 << std::dec << std::endl;
				se.finish();
				throw se;
			}

			unsigned int const cm = getByteAsWord(in);
			if (cm != CM)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "GzipHeader::init(): unknown compression method " << cm << std::endl;
				se.finish();
				throw se;
			}

			unsigned int const flg = getByteAsWord(in);
			if (flg >= 32)
				std::cerr << "WARNING: gzip header has unknown flags set." << std::endl;

			getLEInteger(in, 4); // MTIME
			unsigned int const xfl = getByteAsWord(in);
			if (xfl != 0 && xfl != 2 && xfl != 4)
				std::cerr << "WARNING: gzip header has unknown XFL flag value " << xfl << std::endl;
			getByteAsWord(in); // OS

			// The optional fields follow in this fixed order, so the tests cannot be swapped. With
			// flg 12 (FEXTRA and FNAME) the code skips two length bytes, xlen bytes, then a name
			// through its zero byte.
			if (flg & FEXTRA)
			{
				uint64_t const xlen = getLEInteger(in, 2);
				for (uint64_t i = 0; i < xlen; ++i)
					getByte(in);
			}
			if (flg & FNAME)
				while (getByte(in) != 0) {}
			if (flg & FCOMMENT)
				while (getByte(in) != 0) {}
			if (flg & FHCRC)
				getLEInteger(in, 2);
		}
	}
}
