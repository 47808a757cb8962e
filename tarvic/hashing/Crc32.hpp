/*
 * Crc32: the standard CRC-32 (reflected polynomial 0xEDB88320, register preset to all ones and
 * inverted at the end), the value zlib's crc32() gives.
 *
 * crc32_8bytes(data, n, prev) continues the CRC prev (0 for a fresh computation) over n bytes at
 * data and returns the new value, so that crc32_8bytes(b, m, crc32_8bytes(a, n, 0)) is the CRC of
 * a followed by b. It runs on libdeflate's vectorised routine; any pointer is accepted for n = 0.
 */
#ifndef TARVIC_HASHING_CRC32_HPP
#define TARVIC_HASHING_CRC32_HPP

#include <cstdint>

namespace tarvic
{
	namespace hashing
	{
		struct Crc32
		{
			static uint32_t crc32_8bytes(void const * data, uint64_t const n, uint32_t const prev);
		};
	}
}
#endif
