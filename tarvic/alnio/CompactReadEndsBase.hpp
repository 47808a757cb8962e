/*
 * CompactReadEndsBase: helpers for read ends held in their compact byte form, each entry the
 * UTF-8 integer code of its length L followed by the L bytes.
 *
 * decodeLength(p) reads a length code and advances p; getNumberLength(n) is the number of
 * bytes of the code of n; getEntryLength(record) the length of a record's compact form.
 */
#ifndef TARVIC_ALNIO_COMPACTREADENDSBASE_HPP
#define TARVIC_ALNIO_COMPACTREADENDSBASE_HPP

#include <tarvic/util/CountPutObject.hpp>
#include <tarvic/util/UTF8.hpp>

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct CompactReadEndsBase
		{
			static uint64_t decodeLength(uint8_t const * & p)
			{
				if (*p < 0x80)
					return *(p++);
				return decodeLengthSlow(p);
			}

			static uint64_t decodeLengthSlow(uint8_t const * & p)
			{
				unsigned int const b = *(p++);
				unsigned int n = 0;
				while (n < 7 && (b & (0x80u >> n)))
					++n;
				if (n < 2 || n > 6)
					n = 6;
				uint64_t v = b & ((1u << (7 - n)) - 1);
				for (unsigned int i = 1; i < n; ++i)
					v = (v << 6) | (*(p++) & 0x3F);
				return v;
			}

			static uint64_t getNumberLength(uint64_t const n)
			{
				return ::tarvic::util::UTF8::lengthUTF8(static_cast<uint32_t>(n));
			}

			template<typename record_type>
			static uint64_t getEntryLength(record_type const & R)
			{
				::tarvic::util::CountPutObject C;
				R.put(C);
				return C.c;
			}
		};
	}
}
#endif
