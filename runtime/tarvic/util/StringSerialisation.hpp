/*
 * StringSerialisation: strings and string lists as bytes in temporary files.
 *
 * A string is its length as a variable-length number (7 bits per byte, least significant group
 * first, high bit set on every byte but the last) followed by its bytes. A list is its count in
 * the same code followed by its strings. Sinks need put(byte) and write(data, n) and a bool
 * test; sources need get() (negative at the end) and read(data, n) with gcount().
 *
 * Writing to a sink that then tests false, and reading past the end or a malformed length,
 * throw a TarvicException. A length read from a file allocates only as its bytes arrive.
 */
#ifndef TARVIC_UTIL_STRINGSERIALISATION_HPP
#define TARVIC_UTIL_STRINGSERIALISATION_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvic
{
	namespace util
	{
		struct StringSerialisation
		{
			template<typename stream_type>
			static uint64_t serialiseLength(stream_type & out, uint64_t v)
			{
				uint64_t n = 0;
				do
				{
					uint8_t b = static_cast<uint8_t>(v & 0x7F);
					v >>= 7;
					if (v)
						b |= 0x80;
					out.put(b);
					++n;
				} while (v);
				return n;
			}

			template<typename stream_type>
			static uint64_t deserialiseLength(stream_type & in)
			{
				uint64_t v = 0;
				for (unsigned int shift = 0; ; shift += 7)
				{
					int const c = in.get();
					if (c < 0)
						fail("EOF in ::tarvic::util::StringSerialisation::deserialiseString()");
					if (shift > 63 || (shift == 63 && (c & 0x7E)))
						fail("malformed length in ::tarvic::util::StringSerialisation::deserialiseString()");
					v |= static_cast<uint64_t>(c & 0x7F) << shift;
					if (!(c & 0x80))
						return v;
				}
			}

			// returns the number of bytes written
			template<typename stream_type>
			static uint64_t serialiseString(stream_type & out, std::string const & s)
			{
				uint64_t const n = serialiseLength(out, s.size());
				out.write(s.data(), s.size());
				if (!out)
					fail("failure in ::tarvic::util::StringSerialisation::serialiseString()");
				return n + s.size();
			}

			template<typename stream_type>
			static std::string deserialiseString(stream_type & in)
			{
				uint64_t todo = deserialiseLength(in);
				std::string s;
				char buf[4096];
				while (todo)
				{
					uint64_t const piece = std::min<uint64_t>(todo, sizeof(buf));
					in.read(buf, piece);
					if (static_cast<uint64_t>(in.gcount()) != piece)
						fail("EOF in ::tarvic::util::StringSerialisation::deserialiseString()");
					s.append(buf, piece);
					todo -= piece;
				}
				return s;
			}

			template<typename stream_type>
			static uint64_t serialiseStringVector(stream_type & out, std::vector<std::string> const & V)
			{
				uint64_t n = serialiseLength(out, V.size());
				for (auto const & s : V)
					n += serialiseString(out, s);
				if (!out)
					fail("failure in ::tarvic::util::StringSerialisation::serialiseStringVector()");
				return n;
			}

			template<typename stream_type>
			static std::vector<std::string> deserialiseStringVector(stream_type & in)
			{
				uint64_t const n = deserialiseLength(in);
				std::vector<std::string> V;
				// no reserve: the count comes from a file
				for (uint64_t i = 0; i < n; ++i)
					V.push_back(deserialiseString(in));
				return V;
			}

			private:
			[[noreturn]] static void fail(char const * text)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << text << std::endl;
				se.finish();
				throw se;
			}
		};
	}
}
#endif
