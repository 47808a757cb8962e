/*
 * Both hashes keep three state words local to the call, add the input to them block by block and
 * mix after each full block. The leftover items and the total length go in before one last mix,
 * and the third word is the result.
 */
#include <tarvic/hashing/EvaHash.hpp>

namespace
{
	// Reads single bytes, so k needs no alignment; bytes 1, 2, 0, 0 give 513.
	inline uint32_t le32(uint8_t const * k)
	{
		return static_cast<uint32_t>(k[0])
			| (static_cast<uint32_t>(k[1]) << 8)
			| (static_cast<uint32_t>(k[2]) << 16)
			| (static_cast<uint32_t>(k[3]) << 24);
	}
}

uint32_t tarvic::hashing::EvaHash::hash(uint8_t const * k, uint32_t const length, uint32_t const initval)
{
	uint32_t a = 0x9e3779b9u;
	uint32_t b = 0x9e3779b9u;
	uint32_t c = initval;
	uint32_t len = length;

	while (len >= 12)
	{
		a += le32(k);
		b += le32(k + 4);
		c += le32(k + 8);
		mix(a, b, c);
		k += 12;
		len -= 12;
	}

	// Takes the whole length, not the remainder, so a tail of zero bytes still changes the state.
	// With 13 bytes, one block is done above and case 1 adds byte 12 to a.
	c += length;
	// The lowest byte of c is taken by the length, so the tail's bytes 8 to 10 go above it.
	switch (len)
	{
		case 11: c += static_cast<uint32_t>(k[10]) << 24; [[fallthrough]];
		case 10: c += static_cast<uint32_t>(k[9]) << 16; [[fallthrough]];
		case 9: c += static_cast<uint32_t>(k[8]) << 8; [[fallthrough]];
		case 8: b += static_cast<uint32_t>(k[7]) << 24; [[fallthrough]];
		case 7: b += static_cast<uint32_t>(k[6]) << 16; [[fallthrough]];
		case 6: b += static_cast<uint32_t>(k[5]) << 8; [[fallthrough]];
		case 5: b += static_cast<uint32_t>(k[4]); [[fallthrough]];
		case 4: a += static_cast<uint32_t>(k[3]) << 24; [[fallthrough]];
		case 3: a += static_cast<uint32_t>(k[2]) << 16; [[fallthrough]];
		case 2: a += static_cast<uint32_t>(k[1]) << 8; [[fallthrough]];
		case 1: a += static_cast<uint32_t>(k[0]); break;
		default: break;
	}
	mix(a, b, c);
	return c;
}

uint64_t tarvic::hashing::EvaHash::hash642(uint64_t const * k, uint64_t const length, uint64_t const level)
{
	uint64_t a = level;
	uint64_t b = level;
	uint64_t c = 0x9e3779b97f4a7c13ull;
	uint64_t len = length;

	while (len >= 3)
	{
		a += k[0];
		b += k[1];
		c += k[2];
		mix64(a, b, c);
		k += 3;
		len -= 3;
	}

	// Counts bytes rather than words: five words add 40.
	c += (length << 3);
	switch (len)
	{
		case 2: b += k[1]; [[fallthrough]];
		case 1: a += k[0]; break;
		default: break;
	}
	mix64(a, b, c);
	return c;
}
