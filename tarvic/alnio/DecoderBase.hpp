/*
 * DecoderBase: stateless little-endian readers.
 *
 * getLEInteger(pointer, n) reads n bytes from memory (n <= 8). getByte(stream) takes one byte
 * from any source with get(); a source that reports its end (a negative get()) makes it throw
 * "Unexpected EOF in ::tarvic::alnio::DecoderBase::getByte()". getLEInteger(stream, n)
 * assembles n such bytes little-endian.
 */
#ifndef TARVIC_ALNIO_DECODERBASE_HPP
#define TARVIC_ALNIO_DECODERBASE_HPP

#include <tarvic/exception/TarvicException.hpp>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <type_traits>

namespace tarvic
{
	namespace alnio
	{
		struct DecoderBase
		{
			static uint64_t getLEInteger(uint8_t const * D, unsigned int const n)
			{
				switch (n)
				{
					case 1: return D[0];
					case 2: return static_cast<uint64_t>(D[0]) | (static_cast<uint64_t>(D[1]) << 8);
					case 4:
						return static_cast<uint64_t>(D[0]) | (static_cast<uint64_t>(D[1]) << 8)
							| (static_cast<uint64_t>(D[2]) << 16) | (static_cast<uint64_t>(D[3]) << 24);
					default:
					{
						uint64_t v = 0;
						for (unsigned int i = 0; i < n; ++i)
							v |= static_cast<uint64_t>(D[i]) << (8 * i);
						return v;
					}
				}
			}

			[[noreturn]] static void throwUnexpectedEOF()
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Unexpected EOF in ::tarvic::alnio::DecoderBase::getByte()" << std::endl;
				se.finish();
				throw se;
			}

			template<typename stream_type>
			static int getByte(stream_type & in)
			{
				int const c = in.get();
				if (c < 0)
					throwUnexpectedEOF();
				return c;
			}

			template<typename stream_type>
			static uint64_t getByteAsWord(stream_type & in)
			{
				return static_cast<uint64_t>(static_cast<uint8_t>(getByte(in)));
			}

			template<typename stream_type>
				requires (!std::is_pointer_v<std::remove_cvref_t<stream_type> >)
			static uint64_t getLEInteger(stream_type & in, unsigned int const n)
			{
				uint64_t v = 0;
				for (unsigned int i = 0; i < n; ++i)
					v |= getByteAsWord(in) << (8 * i);
				return v;
			}
		};
	}
}
#endif
