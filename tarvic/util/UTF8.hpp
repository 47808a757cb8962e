/*
 * UTF8: the UTF-8 bit pattern (RFC 2279, up to 6 bytes) as a variable-length code for unsigned
 * values below 2^31. Surrogate values are ordinary numbers here.
 *
 * encodeUTF8(x, out) writes the code of x to a byte sink (put(byte)) and returns its length (1 to
 * 6); lengthUTF8(x) gives that length. Both take 64-bit values and throw a TarvicException for
 * x >= 2^31.
 *
 * decodeUTF8Unchecked(in) reads one code from a byte source (get()); it does not test the
 * continuation bytes, but throws on end of input (get() < 0) and on a lead byte that starts no
 * code (10xxxxxx, 0xFE, 0xFF). decodeUTF8(in, counter) tests every byte and adds the number of
 * bytes read to counter; its messages name the source type.
 */
#ifndef TARVIC_UTIL_UTF8_HPP
#define TARVIC_UTIL_UTF8_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/demangle/Demangle.hpp>
#include <cstdint>

namespace tarvic
{
	namespace util
	{
		struct UTF8
		{
			// 64-bit arguments, so that a value of 2^32 or more is refused rather than cut to its
			// low 32 bits before the range check
			static unsigned int lengthUTF8(uint64_t const x)
			{
				if (x < (1u << 7))
					return 1;
				else if (x < (1u << 11))
					return 2;
				else if (x < (1u << 16))
					return 3;
				else if (x < (1u << 21))
					return 4;
				else if (x < (1u << 26))
					return 5;
				else if (x < (1u << 31))
					return 6;
				throwOutOfRange(x);
			}

			template<typename out_type>
			static unsigned int encodeUTF8(uint64_t const x, out_type & out)
			{
				unsigned int const len = lengthUTF8(x);
				if (len == 1)
				{
					out.put(static_cast<uint8_t>(x));
					return 1;
				}
				unsigned int const cont = len - 1;
				// lead byte: len one bits, a zero bit, then the top 7 - len value bits
				uint8_t const lead = static_cast<uint8_t>((0xFFu << (8 - len)) & 0xFFu);
				out.put(static_cast<uint8_t>(lead | (x >> (6 * cont))));
				for (unsigned int i = 0; i < cont; ++i)
					out.put(static_cast<uint8_t>(0x80 | ((x >> (6 * (cont - 1 - i))) & 0x3F)));
				return len;
			}

			template<typename in_type>
			static uint32_t decodeUTF8Unchecked(in_type & in)
			{
				int const b = in.get();
				if (b < 0)
					throwDecode<in_type>("EOF in decodeUTF8Unchecked(");
				unsigned int const n = leadingOnes(static_cast<uint8_t>(b));
				if (n == 0)
					return static_cast<uint32_t>(b);
				if (n == 1 || n > 6)
					throwDecode<in_type>("Invalid lead byte in decodeUTF8Unchecked(");
				uint32_t v = static_cast<uint32_t>(b) & ((1u << (7 - n)) - 1);
				for (unsigned int i = 1; i < n; ++i)
				{
					int const c = in.get();
					if (c < 0)
						throwDecode<in_type>("EOF in decodeUTF8Unchecked(");
					v = (v << 6) | (static_cast<uint32_t>(c) & 0x3F);
				}
				return v;
			}

			template<typename in_type>
			static uint32_t decodeUTF8(in_type & in, uint64_t & counter)
			{
				int const b = in.get();
				if (b < 0)
					throwDecode<in_type>("EOF in decodeUTF8(");
				counter += 1;
				unsigned int const n = leadingOnes(static_cast<uint8_t>(b));
				if (n == 0)
					return static_cast<uint32_t>(b);
				if (n == 1 || n > 6)
					throwDecode<in_type>("Defect code [3] in decodeUTF8(");
				uint32_t v = static_cast<uint32_t>(b) & ((1u << (7 - n)) - 1);
				for (unsigned int i = 1; i < n; ++i)
				{
					int const c = in.get();
					if (c < 0)
						throwDecode<in_type>("EOF in decodeUTF8(");
					counter += 1;
					if ((c & 0xC0) != 0x80)
						throwDecode<in_type>("Defect code [4] in decodeUTF8(");
					v = (v << 6) | (static_cast<uint32_t>(c) & 0x3F);
				}
				return v;
			}

			template<typename in_type>
			static uint32_t decodeUTF8(in_type & in)
			{
				uint64_t counter = 0;
				return decodeUTF8(in, counter);
			}

			private:
			static unsigned int leadingOnes(uint8_t b)
			{
				unsigned int n = 0;
				while (b & 0x80)
				{
					++n;
					b = static_cast<uint8_t>(b << 1);
				}
				return n;
			}

			[[noreturn]] static void throwOutOfRange(uint64_t const x)
			{
				tarvic::exception::TarvicException lme;
				lme.getStream() << "Value " << x << " passed to encodeUTF8 is out of range for code.";
				lme.finish();
				throw lme;
			}

			template<typename in_type>
			[[noreturn]] static void throwDecode(char const * prefix)
			{
				tarvic::exception::TarvicException lme;
				lme.getStream() << prefix << tarvic::demangle::Demangle::demangle<in_type>() << " &)";
				lme.finish();
				throw lme;
			}
		};
	}
}
#endif
