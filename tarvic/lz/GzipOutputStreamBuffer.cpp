/*
 * Collects written characters in a put area, deflates them block by block and passes the result to
 * the output stream between a gzip header and trailer. A full put area reaches doSync() through
 * overflow(), a stream flush through sync(), and the end of the member through doTerminate().
 * doSync() is where input enters the CRC, the length count and zlib; deflateLoop() then only
 * drains zlib for a flush or the finish. Both send output through writeOut(), which checks the
 * stream and counts the bytes.
 */
#include <tarvic/lz/GzipOutputStreamBuffer.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/lz/GzipHeaderConstantsBase.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <exception>

namespace tarvic
{
	namespace lz
	{
		namespace
		{
			[[noreturn]] void fail(char const * msg)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << msg << std::endl;
				se.finish();
				throw se;
			}
		}

		// At least two bytes are needed because one is held back from the put area: a size of 1
		// becomes 2, leaving one byte for the put area. With 65536 the put area takes 65535 bytes
		// and overflow() adds the last one, so full blocks have 65536 bytes.
		GzipOutputStreamBuffer::GzipOutputStreamBuffer(std::ostream & rout, uint64_t rbuffersize, int level)
		: out(rout), buffersize(rbuffersize < 2 ? 2 : rbuffersize), inbuffer(buffersize, false), outbuffer(buffersize, false),
		  zstream(ZlibInterface::construct()), crc(ZlibInterface::crc32(0, nullptr, 0)), uncompsize(0), compsize(0),
		  terminated(false), uncaught(std::uncaught_exceptions())
		{
			init(level);
			compsize += GzipHeaderConstantsBase::writeSimpleHeader(out);
			if (!out)
				fail("[E] GzipOutputStreamBuffer: failed to write to output stream");
			// one byte stays free for overflow()
			setp(inbuffer.begin(), inbuffer.end() - 1);
		}

		GzipOutputStreamBuffer::~GzipOutputStreamBuffer()
		{
			// Compares with the count taken at construction, not with zero, so an object created
			// and destroyed normally inside a destructor that runs during unwinding (1 <= 1) still
			// ends its member.
			if (!terminated && std::uncaught_exceptions() <= uncaught)
			{
				try
				{
					doTerminate();
				}
				catch (...)
				{
				}
			}
		}

		void GzipOutputStreamBuffer::init(int level)
		{
			zstream->eraseContext();
			// Negative window bits select raw deflate with a 32 KiB window: the gzip header and
			// trailer are written by this class, so zlib must add none.
			if (zstream->z_deflateInit2(level, ZlibInterface::z_deflated, -15, 8, ZlibInterface::z_default_strategy) != ZlibInterface::z_ok)
				fail("GzipOutputStreamBuffer::inti(): deflateInit2 failed");
		}

		void GzipOutputStreamBuffer::writeOut(char const * p, uint64_t n)
		{
			if (!n)
				return;
			out.write(p, n);
			if (!out)
				fail("[E] GzipOutputStreamBuffer: failed to write to output stream");
			compsize += n;
		}

		void GzipOutputStreamBuffer::doSync()
		{
			uint64_t const n = pptr() - pbase();
			// Resetting the pointers leaves the bytes in inbuffer, where they are read below.
			// Doing it first means that a throw leaves nothing pending, so the same data cannot be
			// compressed twice.
			setp(inbuffer.begin(), inbuffer.end() - 1);
			if (!n)
				return;
			if (terminated)
				fail("GzipOutputStreamBuffer: data was written on terminated stream.");

			crc = ZlibInterface::crc32(crc, inbuffer.begin(), n);
			// Wraps modulo 2^32, as the gzip length field demands: 5 GiB of data is recorded as
			// 1073741824.
			uncompsize += static_cast<uint32_t>(n);

			zstream->setNextIn(reinterpret_cast<unsigned char const *>(inbuffer.begin()));
			zstream->setAvailIn(n);
			do
			{
				zstream->setNextOut(reinterpret_cast<unsigned char *>(outbuffer.begin()));
				zstream->setAvailOut(outbuffer.size());
				if (zstream->z_deflate(ZlibInterface::z_no_flush) == ZlibInterface::z_stream_error)
					fail("deflate failed (Z_STREAM_ERROR).");
				// An output buffer filled to the end may mean that zlib holds more, so the loop
				// repeats until room is left; by then all input has been consumed.
				writeOut(outbuffer.begin(), outbuffer.size() - zstream->getAvailOut());
			} while (zstream->getAvailOut() == 0);
			TARVIC_FATAL_ASSERT(zstream->getAvailIn() == 0);
		}

		// deflate with the given flush mode and no new input until the output buffer is not
		// filled completely (tillend: until the stream end is reported)
		void GzipOutputStreamBuffer::deflateLoop(int flush, bool tillend)
		{
			zstream->setNextIn(nullptr);
			zstream->setAvailIn(0);
			while (true)
			{
				zstream->setNextOut(reinterpret_cast<unsigned char *>(outbuffer.begin()));
				zstream->setAvailOut(outbuffer.size());
				int const r = zstream->z_deflate(flush);
				if (r == ZlibInterface::z_stream_error)
					fail("GzipOutputStreamBuffer::deflate() failed.");
				writeOut(outbuffer.begin(), outbuffer.size() - zstream->getAvailOut());
				if (tillend ? (r == ZlibInterface::z_stream_end) : (zstream->getAvailOut() != 0))
					break;
			}
		}

		void GzipOutputStreamBuffer::doFullFlush()
		{
			deflateLoop(ZlibInterface::z_full_flush, false);
		}

		void GzipOutputStreamBuffer::doFinish()
		{
			deflateLoop(ZlibInterface::z_finish, true);
		}

		uint64_t GzipOutputStreamBuffer::doTerminate()
		{
			if (terminated)
			{
				// With nothing pending this does nothing and the known total is returned again;
				// pending bytes make it throw.
				doSync();
				return compsize;
			}
			doSync();
			doFinish();
			zstream->z_deflateEnd();
			// Set before the trailer is written, so that if writing it fails, the destructor does
			// not run deflate again on the stream just ended.
			terminated = true;
			GzipHeaderConstantsBase::putLEInteger(out, crc, 4);
			GzipHeaderConstantsBase::putLEInteger(out, uncompsize, 4);
			if (!out)
				fail("[E] GzipOutputStreamBuffer: failed to write to output stream");
			compsize += 8;
			out.flush();
			if (!out)
				fail("[E] GzipOutputStreamBuffer: failed to flush output stream");
			return compsize;
		}

		GzipOutputStreamBuffer::int_type GzipOutputStreamBuffer::overflow(int_type c)
		{
			// The put area is full here, so the character goes into the byte held back behind it
			// and is compressed with the rest of the block.
			if (!traits_type::eq_int_type(c, traits_type::eof()))
			{
				*pptr() = traits_type::to_char_type(c);
				pbump(1);
				doSync();
				return c;
			}
			doSync();
			return traits_type::not_eof(c);
		}

		int GzipOutputStreamBuffer::sync()
		{
			if (terminated)
			{
				// No flush point can be added after the end of the deflate data; this only reports
				// bytes written too late.
				doSync();
				return 0;
			}
			doSync();
			doFullFlush();
			out.flush();
			if (!out)
				fail("[E] GzipOutputStreamBuffer: failed to flush output stream");
			return 0;
		}
	}
}
