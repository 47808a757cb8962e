/*
 * Reads one gzip member at a time: startNewBlock() takes the header from the input, read()
 * inflates the data and checks the trailer. The object starts in the ended state, so read()
 * returns 0 until the first startNewBlock(). Header and trailer are read straight from the stream
 * that the inflater also reads in large chunks, so the inflater must give back its surplus before
 * the trailer is read.
 */
#include <tarvic/lz/GzipSingleStream.hpp>
#include <tarvic/lz/GzipHeaderSimple.hpp>
#include <tarvic/exception/TarvicException.hpp>

namespace tarvic
{
	namespace lz
	{
		GzipSingleStream::GzipSingleStream(std::istream & rin) : in(rin), inflater(in, -15), eof(true)
		{
		}

		void GzipSingleStream::startNewBlock()
		{
			GzipHeaderSimple::ignoreHeader(in);
			inflater.zreset();
			eof = false;
		}

		uint64_t GzipSingleStream::read(char * p, uint64_t n)
		{
			if (eof)
				return 0;

			uint64_t const r = inflater.read(p, n);
			// A zero result marks the end only if bytes were asked for; a request for none must
			// not trigger the trailer check.
			if (r || !n)
				return r;

			if (!inflater.streamEnded())
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] gzip member is truncated: input ended inside the compressed data" << std::endl;
				se.finish();
				throw se;
			}

			inflater.ungetRest();
			uint64_t const crc = GzipHeaderConstantsBase::getLEInteger(in, 4);
			uint64_t const isize = GzipHeaderConstantsBase::getLEInteger(in, 4);

			if (crc != inflater.getCrc())
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] gzip member is broken: CRC-32 of the data does not match the trailer" << std::endl;
				se.finish();
				throw se;
			}
			// The trailer holds the length modulo 2^32, so only the low 32 bits are compared.
			if (isize != (inflater.getLength() & 0xffffffffull))
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] gzip member is broken: length of the data does not match the trailer" << std::endl;
				se.finish();
				throw se;
			}

			eof = true;
			return 0;
		}
	}
}
