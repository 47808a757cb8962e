/*
 * EncoderBase: stateless little-endian writer.
 *
 * putLE(sink, value) writes the bytes of value lowest first through sink.put(byte), as many
 * bytes as the value's type has. Any sink with put(byte) serves: record buffers, standard
 * streams, BGZF writers, byte put objects. Errors are whatever the sink throws.
 */
#ifndef TARVIC_ALNIO_ENCODERBASE_HPP
#define TARVIC_ALNIO_ENCODERBASE_HPP

#include <cstdint>
#include <type_traits>

namespace tarvic
{
	namespace alnio
	{
		struct EncoderBase
		{
			template<typename stream_type, typename value_type>
			static void putLE(stream_type & out, value_type const v)
			{
				typedef std::make_unsigned_t<std::conditional_t<std::is_integral_v<value_type>, value_type, int> > unsigned_type;
				static_assert(std::is_integral_v<value_type>, "putLE writes integral values");
				unsigned_type const u = static_cast<unsigned_type>(v);
				for (unsigned int i = 0; i < sizeof(value_type); ++i)
					out.put(static_cast<uint8_t>(u >> (8 * i)));
			}
		};
	}
}
#endif
