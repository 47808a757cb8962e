/*
 * Crc32: the standard CRC-32 (reflected polynomial 0xEDB88320, register preset to all ones and
 * inverted at the end), the value zlib's crc32() and gzip give.
 *
 * crc32_8bytes(data, n, prev) continues the CRC prev (0 for a fresh computation) over n bytes at
 * data and returns the new value, so that crc32_8bytes(b, m, crc32_8bytes(a, n, 0)) is the CRC of
 * a followed by b. It runs on libdeflate's vectorised routine; any pointer is accepted for n = 0.
 *
 * Crc32Lookup[k][b] are the eight tables of the slicing-by-8 method: Crc32Lookup[0][b] is the
 * CRC register after shifting in byte b alone (equal to zlib's get_crc_table()), and
 * Crc32Lookup[k][b] = (Crc32Lookup[k - 1][b] >> 8) ^ Crc32Lookup[0][Crc32Lookup[k - 1][b] & 0xFF],
 * the effect of byte b followed by k zero bytes. The tables are built at compile time.
 */
#ifndef TARVIC_HASHING_CRC32_HPP
#define TARVIC_HASHING_CRC32_HPP

#include <array>
#include <cstdint>

namespace tarvic
{
	namespace hashing
	{
		// builds the tables at compile time (a class of its own: Crc32's static members can only use
		// functions of a complete class in their initialisers)
		struct Crc32LookupBuilder
		{
			typedef std::array<std::array<uint32_t, 256>, 8> lookup_type;

			static constexpr uint32_t getPolynomial() { return 0xEDB88320u; }

			static constexpr lookup_type computeLookup()
			{
				lookup_type T{};
				for (uint32_t b = 0; b < 256; ++b)
				{
					uint32_t c = b;
					for (unsigned int i = 0; i < 8; ++i)
						c = (c & 1) ? ((c >> 1) ^ getPolynomial()) : (c >> 1);
					T[0][b] = c;
				}
				for (unsigned int k = 1; k < 8; ++k)
					for (uint32_t b = 0; b < 256; ++b)
						T[k][b] = (T[k - 1][b] >> 8) ^ T[0][T[k - 1][b] & 0xFF];
				return T;
			}
		};

		struct Crc32
		{
			typedef Crc32LookupBuilder::lookup_type lookup_type;

			static constexpr lookup_type Crc32Lookup = Crc32LookupBuilder::computeLookup();

			static uint32_t crc32_8bytes(void const * data, uint64_t const n, uint32_t const prev);
		};
	}
}
#endif
