/*
 * Inflates data from an istream through two fixed buffers, one for compressed input and one for
 * output. read() copies from the output buffer and calls fillBuffer() when it is used up;
 * fillBuffer() also updates the CRC and the length. The last zlib result, kept in ret, decides
 * whether more can be produced and tells a finished stream from input that ran out. To go on to
 * another stream in the same input, call ungetRest() and then zreset().
 */
#include <tarvic/lz/Inflate.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <cstring>

namespace tarvic
{
	namespace lz
	{
		Inflate::Inflate(std::istream & rin, int windowbits)
		: zstream(ZlibInterface::construct()), in(rin), inbuf(input_buffer_size, false), outbuf(output_buffer_size, false),
		  outavail(0), outpos(0), ret(ZlibInterface::z_ok), crc(ZlibInterface::crc32(0, nullptr, 0)), length(0)
		{
			init(windowbits);
		}

		Inflate::~Inflate()
		{
			zstream->z_inflateEnd();
		}

		void Inflate::init(int windowbits)
		{
			zstream->eraseContext();
			// Zero selects inflateInit, which expects a zlib header; -15 expects raw deflate data,
			// as inside a gzip member.
			int const r = windowbits ? zstream->z_inflateInit2(windowbits) : zstream->z_inflateInit();
			if (r != ZlibInterface::z_ok)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "inflate failed in inflateInit" << std::endl;
				se.finish();
				throw se;
			}
		}

		std::string Inflate::getErrorName(int code)
		{
			if (code == ZlibInterface::z_need_dict) return "Z_NEED_DICT";
			if (code == ZlibInterface::z_errno) return "Z_ERRNO";
			if (code == ZlibInterface::z_stream_error) return "Z_STREAM_ERROR";
			if (code == ZlibInterface::z_data_error) return "Z_DATA_ERROR";
			if (code == ZlibInterface::z_mem_error) return "Z_MEM_ERROR";
			if (code == ZlibInterface::z_buf_error) return "Z_BUF_ERROR";
			if (code == ZlibInterface::z_version_error) return "Z_VERSION_ERROR";
			return "Unknown error code";
		}

		// Also false while data is still to come, so it shows truncation only after read() has
		// returned fewer bytes than requested.
		bool Inflate::streamEnded() const
		{
			return ret == ZlibInterface::z_stream_end;
		}

		// Produces the next piece of output into outbuf. The output buffer has a fixed size;
		// input that does not fit is kept in zlib's input window for the next call, so a highly
		// compressible chunk never makes the buffer grow.
		bool Inflate::fillBuffer()
		{
			outpos = 0;
			outavail = 0;

			// One inflate call can consume input without producing a byte, so the loop goes on
			// until there is output or the stream ends. An empty stream ends with ret at
			// z_stream_end and no output, which returns false just as exhausted input does.
			while (!outavail && ret == ZlibInterface::z_ok)
			{
				if (!zstream->getAvailIn())
				{
					in.read(inbuf.begin(), inbuf.size());
					uint64_t const got = in.gcount();
					// ret stays z_ok here, which is how streamEnded() later reveals that the data
					// was cut short.
					if (!got)
						return false;
					zstream->setNextIn(reinterpret_cast<unsigned char const *>(inbuf.begin()));
					zstream->setAvailIn(got);
				}

				zstream->setNextOut(reinterpret_cast<unsigned char *>(outbuf.begin()));
				zstream->setAvailOut(outbuf.size());
				ret = zstream->z_inflate(ZlibInterface::z_no_flush);
				outavail = outbuf.size() - zstream->getAvailOut();

				if (ret != ZlibInterface::z_ok && ret != ZlibInterface::z_stream_end)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Inflate::fillBuffer(): zlib state clobbered after inflate(), state is " << getErrorName(ret)
						<< " output size " << outavail << std::endl;
					se.finish();
					throw se;
				}
			}

			if (outavail)
			{
				// Counted when inflated, not when delivered, so the CRC and length cover the whole
				// stream only once it has ended.
				crc = ZlibInterface::crc32(crc, outbuf.begin(), outavail);
				length += outavail;
			}
			return outavail != 0;
		}

		uint64_t Inflate::read(char * p, uint64_t n)
		{
			uint64_t got = 0;
			while (got < n)
			{
				if (outpos == outavail && !fillBuffer())
					break;
				uint64_t const k = std::min(n - got, outavail - outpos);
				std::memcpy(p + got, outbuf.begin() + outpos, k);
				outpos += k;
				got += k;
			}
			return got;
		}

		// Input still waiting in zlib is kept and would be taken as the start of the next stream,
		// so ungetRest() has to come first when something else, such as a trailer, lies between.
		void Inflate::zreset()
		{
			if (zstream->z_inflateReset() != ZlibInterface::z_ok)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Inflate::zreset(): inflateReset failed" << std::endl;
				se.finish();
				throw se;
			}
			ret = ZlibInterface::z_ok;
			outavail = 0;
			outpos = 0;
			crc = ZlibInterface::crc32(0, nullptr, 0);
			length = 0;
		}

		void Inflate::ungetRest()
		{
			// A short last read sets eofbit and failbit; without clearing them the loop below
			// would not run and later reads would fail.
			if (in.eof())
				in.clear();
			// If 65536 bytes were read and the deflate data ended after 1000, 64536 bytes go back
			// and the next read from the stream starts right behind the data.
			uint64_t const rest = zstream->getAvailIn();
			// straight on the buffer: istream::unget would build a sentry for every byte
			std::streambuf * const sb = in.rdbuf();
			for (uint64_t i = 0; i < rest && in; ++i)
				if (!sb || std::istream::traits_type::eq_int_type(sb->sungetc(), std::istream::traits_type::eof()))
					in.setstate(std::ios::badbit);
			// The bytes now belong to the stream again; keeping them here as well would inflate
			// them twice.
			zstream->setAvailIn(0);
			if (!in)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] Inflate::ungetRest(): cannot put back " << rest << " bytes of unconsumed input" << std::endl;
				se.finish();
				throw se;
			}
		}
	}
}
