/*
 * Turns a file of gzip members into one run of bytes with a single zlib inflate state. read()
 * points zlib at the caller's buffer and refills inbuf whenever it is used up; at a member's end
 * the state is reset and inflation goes on with the bytes still in inbuf. inmember tells a clean
 * end of input from a cut one.
 */
#include <tarvic/lz/GzipMemberReader.hpp>
#include <tarvic/lz/Inflate.hpp>
#include <tarvic/exception/TarvicException.hpp>

namespace tarvic
{
	namespace lz
	{
		namespace
		{
			[[noreturn]] void broken(int const code)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] gzip member is broken: inflate failed with " << Inflate::getErrorName(code) << std::endl;
				se.finish();
				throw se;
			}
		}

		GzipMemberReader::GzipMemberReader(std::istream & rin, uint64_t const inputsize)
		: in(rin), zstream(ZlibInterface::construct()), inbuf(inputsize ? inputsize : 1), inmember(false), ended(false)
		{
			zstream->eraseContext();
			// 16 + 15: gzip wrapper, 32 KiB window
			if (zstream->z_inflateInit2(16 + 15) != ZlibInterface::z_ok)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "inflate failed in inflateInit" << std::endl;
				se.finish();
				throw se;
			}
			zstream->setAvailIn(0);
		}

		GzipMemberReader::~GzipMemberReader()
		{
			zstream->z_inflateEnd();
		}

		uint64_t GzipMemberReader::read(char * p, uint64_t const n)
		{
			if (!n)
				return 0;
			zstream->setNextOut(reinterpret_cast<unsigned char *>(p));
			zstream->setAvailOut(n);
			// a short read only at the end, so that the data delivered last has had its trailer checked
			while (zstream->getAvailOut())
			{
				if (!zstream->getAvailIn())
				{
					if (ended)
						break;
					in.read(inbuf.data(), static_cast<std::streamsize>(inbuf.size()));
					uint64_t const got = in.gcount();
					if (!got)
					{
						ended = true;
						if (inmember)
						{
							tarvic::exception::TarvicException se;
							se.getStream() << "[E] gzip member is truncated: input ended inside the compressed data" << std::endl;
							se.finish();
							throw se;
						}
						break;
					}
					zstream->setNextIn(reinterpret_cast<unsigned char const *>(inbuf.data()));
					zstream->setAvailIn(got);
				}
				// Set before inflating, so that even one stray byte at the end of the file counts
				// as a begun member.
				inmember = true;
				// z_buf_error is accepted below as long as no input is left, since the next round
				// refills inbuf.
				int const r = zstream->z_inflate(ZlibInterface::z_no_flush);
				if (r == ZlibInterface::z_stream_end)
				{
					// trailer checked; what is left of the input starts the next member
					if (zstream->z_inflateReset() != ZlibInterface::z_ok)
						broken(r);
					inmember = false;
				}
				else if (r != ZlibInterface::z_ok && !(r == ZlibInterface::z_buf_error && !zstream->getAvailIn()))
					broken(r);
			}
			// When the data fills the buffer exactly, the last trailer may still be unchecked; the
			// next call then checks it.
			return n - zstream->getAvailOut();
		}
	}
}
