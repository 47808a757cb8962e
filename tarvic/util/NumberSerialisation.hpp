/*
 * NumberSerialisation: integers as bytes for temporary files, sort runs and indexes.
 *
 * Three codes, written to any byte sink with put(byte) (a std::ostream, a PutObject, a
 * CountPutObject) and read from any byte source with get() (a std::istream, a GetCObject...):
 * - fixed numbers: 8 bytes (or the low w bytes) of an unsigned value, most significant first,
 *   so that bytewise order is numeric order;
 * - signed numbers: a header byte and k = countBytes(|v|) value bytes. v >= 0: header 0x80 + k
 *   and the bytes of v; v < 0: header 8 - k and the bytes of v + 2^(8k) - 1. 300 is 82 01 2C.
 * - formatNumber: decimal text padded on the left with '0'.
 *
 * Errors (TarvicException): a sink that tests false after writing ("failure in ..."); a source
 * that reports end of input (get() < 0, as std::istream does) while a number is read ("EOF/failure
 * in ..."); a signed-number header byte that no value is written with. Sources over plain memory
 * cannot detect the end; their caller bounds the read.
 */
#ifndef TARVIC_UTIL_NUMBERSERIALISATION_HPP
#define TARVIC_UTIL_NUMBERSERIALISATION_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <cstdint>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace tarvic
{
	namespace util
	{
		struct NumberSerialisation
		{
			// Number of bytes needed for v without leading zero bytes: 0 for 0, 1 up to 255, ... 8.
			static unsigned int countBytes(uint64_t v)
			{
				unsigned int k = 0;
				while (v)
				{
					++k;
					v >>= 8;
				}
				return k;
			}

			// Writes the 8 bytes of v, most significant first; returns 8.
			template<typename stream_type>
			static uint64_t serialiseNumber(stream_type & out, uint64_t const v)
			{
				if constexpr (std::is_base_of_v<std::ostream, stream_type>)
				{
					// one write: a put per byte costs a stream sentry each
					char b[8];
					for (unsigned int i = 0; i < 8; ++i)
						b[i] = static_cast<char>(v >> (56 - 8 * i));
					out.write(b, 8);
				}
				else
				{
					for (int shift = 56; shift >= 0; shift -= 8)
						out.put(static_cast<uint8_t>(v >> shift));
				}
				if (!out)
					throwFailure("failure in ::tarvic::util::NumberSerialisation::serialiseNumber()");
				return 8;
			}

			// Writes the low w bytes of v, most significant first; returns w. Bytes above the
			// eighth are written as zero.
			template<typename stream_type>
			static uint64_t serialiseNumber(stream_type & out, uint64_t const v, uint64_t const w)
			{
				for (uint64_t i = 0; i < w; ++i)
				{
					uint64_t const shift = (w - 1 - i) * 8;
					out.put(static_cast<uint8_t>(shift >= 64 ? 0 : (v >> shift)));
				}
				if (!out)
					throwFailure("failure in ::tarvic::util::NumberSerialisation::serialiseNumber()");
				return w;
			}

			// Reads 8 bytes, most significant first.
			template<typename stream_type>
			static uint64_t deserialiseNumber(stream_type & in)
			{
				return deserialiseNumber(in, 8);
			}

			// Reads w bytes, most significant first.
			template<typename stream_type>
			static uint64_t deserialiseNumber(stream_type & in, uint64_t const w)
			{
				uint64_t v = 0;
				if constexpr (std::is_base_of_v<std::istream, stream_type>)
				{
					// one read for the usual widths: a get per byte costs a stream sentry each
					if (w <= 8)
					{
						uint8_t b[8];
						in.read(reinterpret_cast<char *>(b), static_cast<std::streamsize>(w));
						if (static_cast<uint64_t>(in.gcount()) != w)
							throwFailure("EOF/failure in ::tarvic::util::NumberSerialisation::deserialiseNumber()");
						for (uint64_t i = 0; i < w; ++i)
							v = (v << 8) | b[i];
						return v;
					}
				}
				for (uint64_t i = 0; i < w; ++i)
				{
					int const c = in.get();
					if (c < 0)
						throwFailure("EOF/failure in ::tarvic::util::NumberSerialisation::deserialiseNumber()");
					v = (v << 8) | static_cast<uint8_t>(c);
				}
				return v;
			}

			// Writes v as a signed number; returns 1 + k.
			template<typename stream_type>
			static uint64_t serialiseSignedNumber(stream_type & out, int64_t const v)
			{
				uint64_t const uv = static_cast<uint64_t>(v);
				// |v| in unsigned arithmetic, so that the smallest value has a magnitude of 2^63
				uint64_t const mag = (v < 0) ? (~uv + 1) : uv;
				unsigned int const k = countBytes(mag);
				uint64_t bytes;
				if (v >= 0)
				{
					out.put(static_cast<uint8_t>(0x80 + k));
					bytes = uv;
				}
				else
				{
					out.put(static_cast<uint8_t>(8 - k));
					bytes = uv + lowBytesMask(k);
				}
				for (unsigned int i = 0; i < k; ++i)
					out.put(static_cast<uint8_t>(bytes >> ((k - 1 - i) * 8)));
				if (!out)
					throwFailure("failure in ::tarvic::util::NumberSerialisation::serialiseSignedNumber()");
				return 1 + k;
			}

			// Reads a signed number written by serialiseSignedNumber.
			template<typename stream_type>
			static int64_t deserialiseSignedNumber(stream_type & in)
			{
				int const h = in.get();
				if (h < 0)
					throwFailure("EOF/failure in ::tarvic::util::NumberSerialisation::deserialiseSignedNumber()");

				bool const positive = (h & 0xF0) != 0;
				int const k = positive ? (h & 0x7F) : (8 - (h & 0x7F));

				// headers 0x80..0x88 (positive) and 0..7 (negative) are the only ones written
				if (positive ? (h < 0x80 || k > 8) : (k < 1))
				{
					tarvic::exception::TarvicException lme;
					lme.getStream() << "invalid header byte " << h << " in ::tarvic::util::NumberSerialisation::deserialiseSignedNumber()";
					lme.finish();
					throw lme;
				}

				uint64_t const r = deserialiseSignedBytes(in, k);

				if (positive)
					return static_cast<int64_t>(r);
				else
					return static_cast<int64_t>(r - lowBytesMask(k));
			}

			// v in decimal, padded on the left with '0' to at least w characters.
			static std::string formatNumber(uint64_t const v, unsigned int const w)
			{
				std::ostringstream ostr;
				ostr << std::setw(w) << std::setfill('0') << v;
				return ostr.str();
			}

			private:
			// 2^(8k) - 1, for k = 8 all 64 bits
			static uint64_t lowBytesMask(unsigned int const k)
			{
				return (k >= 8) ? ~static_cast<uint64_t>(0) : ((static_cast<uint64_t>(1) << (8 * k)) - 1);
			}

			template<typename stream_type>
			static uint64_t deserialiseSignedBytes(stream_type & in, int const k)
			{
				uint64_t r = 0;
				for (int i = 0; i < k; ++i)
				{
					int const c = in.get();
					if (c < 0)
						throwFailure("EOF/failure in ::tarvic::util::NumberSerialisation::deserialiseSignedNumber()");
					r = (r << 8) | static_cast<uint8_t>(c);
				}
				return r;
			}

			[[noreturn]] static void throwFailure(char const * text)
			{
				tarvic::exception::TarvicException lme;
				lme.getStream() << text;
				lme.finish();
				throw lme;
			}
		};
	}
}
#endif
