#include <tarvic/hashing/Crc32.hpp>

#include <libdeflate.h>

#include <algorithm>
#include <cstddef>

uint32_t tarvic::hashing::Crc32::crc32_8bytes(void const * data, uint64_t n, uint32_t prev)
{
	unsigned char const * p = static_cast<unsigned char const *>(data);
	// size_t is as wide as uint64_t here; the loop keeps the call correct where it is not
	while (n)
	{
		uint64_t const use = std::min<uint64_t>(n, static_cast<uint64_t>(1) << 30);
		prev = libdeflate_crc32(prev, p, static_cast<size_t>(use));
		p += use;
		n -= use;
	}
	return prev;
}
