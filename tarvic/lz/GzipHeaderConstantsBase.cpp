/*
 * Reads and writes the small fixed-width fields around gzip data one byte at a time. Multi-byte
 * reads go through getByte, so a cut input ends in the same exception wherever it happens, while
 * checkGzipMagic reads the stream directly, because an end of input is an ordinary answer there.
 */
#include <tarvic/lz/GzipHeaderConstantsBase.hpp>
#include <tarvic/exception/TarvicException.hpp>

namespace tarvic
{
	namespace lz
	{
		uint8_t GzipHeaderConstantsBase::getByte(std::istream & in, std::ostream * copy)
		{
			int const c = in.get();
			if (c == std::istream::traits_type::eof())
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "GzipHeader::getByte(): reached unexpected end of file (broken file?)" << std::endl;
				se.finish();
				throw se;
			}
			if (copy)
				copy->put(static_cast<char>(c));
			return static_cast<uint8_t>(c);
		}

		unsigned int GzipHeaderConstantsBase::getByteAsWord(std::istream & in, std::ostream * copy)
		{
			return getByte(in, copy);
		}

		uint64_t GzipHeaderConstantsBase::getLEInteger(std::istream & in, unsigned int n, std::ostream * copy)
		{
			uint64_t v = 0;
			// The first byte is the lowest: bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234. n may be
			// at most 8, the width of v.
			for (unsigned int i = 0; i < n; ++i)
				v |= static_cast<uint64_t>(getByte(in, copy)) << (8 * i);
			return v;
		}

		void GzipHeaderConstantsBase::putLEInteger(std::ostream & out, uint64_t v, unsigned int n)
		{
			for (unsigned int i = 0; i < n; ++i)
				out.put(static_cast<char>((v >> (8 * i)) & 0xff));
		}

		uint64_t GzipHeaderConstantsBase::writeSimpleHeader(std::ostream & out)
		{
			static char const header[10] = {0x1f, static_cast<char>(0x8b), 8, 0, 0, 0, 0, 0, 0, static_cast<char>(0xff)};
			out.write(&header[0], sizeof(header));
			return sizeof(header);
		}
	
		bool GzipHeaderConstantsBase::checkGzipMagic(std::istream & in)
		{
			typedef std::istream::traits_type traits_type;
			if (in.fail())
				return false;

			int const first = in.get();
			if (first == traits_type::eof())
			{
				in.clear();
				return false;
			}
			if (first != ID1)
			{
				in.putback(static_cast<char>(first));
				return false;
			}

			int const second = in.get();
			if (second == traits_type::eof())
			{
				// The failed get() set failbit, and putback() puts nothing back on a failed
				// stream, so the state is cleared first.
				in.clear();
				in.putback(static_cast<char>(first));
				return false;
			}

			// The byte read last goes back first, so the stream again delivers first, then second.
			in.putback(static_cast<char>(second));
			in.putback(static_cast<char>(first));
			return second == ID2;
		}
	}
}
