/*
 * Compares the CRC-32 lookup tables with zlib. The first table is compared value by value; the
 * other seven are checked through a slicing-by-8 loop whose results must equal those of zlib's
 * crc32.
 */
#include <tarvic/hashing/Crc32.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

using tarvic::hashing::Crc32;

TEST(Crc32, FirstTableIsZlibs)
{
	z_crc_t const * const Z = get_crc_table();
	for (unsigned int b = 0; b < 256; ++b)
		ASSERT_EQ(Crc32::Crc32Lookup[0][b], Z[b]) << "byte " << b;
}

namespace
{
	// slicing-by-8 over the tables: eight bytes per step, the first four xor-ed into the register
	uint32_t sliced(uint8_t const * p, uint64_t n, uint32_t crc)
	{
		auto const & T = Crc32::Crc32Lookup;
		// The register is the complement of the published value. Inverting on entry undoes the
		// inversion on return, so a finished CRC can be passed in to continue it.
		crc = ~crc;
		for (; n >= 8; n -= 8, p += 8)
		{
			// Assembling the word byte by byte gives the same value on any host byte order and
			// needs no aligned pointer.
			uint32_t const lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
			// A byte's table number is the count of bytes after it in the group: p[0] uses T[7]
			// and p[7] uses T[0].
			crc = T[7][lo & 0xFF] ^ T[6][(lo >> 8) & 0xFF] ^ T[5][(lo >> 16) & 0xFF] ^ T[4][lo >> 24] ^
				T[3][p[4]] ^ T[2][p[5]] ^ T[1][p[6]] ^ T[0][p[7]];
		}
		for (; n; --n, ++p)
			crc = (crc >> 8) ^ T[0][(crc ^ *p) & 0xFF];
		return ~crc;
	}
}

TEST(Crc32, SlicingTablesGiveZlibsCrc)
{
	std::mt19937 rng(17);
	std::vector<uint8_t> data(4099);
	for (auto & c : data)
		c = static_cast<uint8_t>(rng());

	struct Case { uint64_t offset; uint64_t length; };
	// Lengths below 8 use only the byte loop, 64 only the eight-byte loop, and 9 takes one step of
	// each.
	Case const cases[] = { {0, 0}, {0, 1}, {3, 7}, {1, 8}, {5, 9}, {0, 64}, {2, 1001}, {0, 4099} };
	for (auto const & c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " length " << c.length);
		uint32_t const z = crc32(0, data.data() + c.offset, c.length);
		EXPECT_EQ(sliced(data.data() + c.offset, c.length, 0), z);
		// continuing from an earlier value
		uint32_t const z2 = crc32(z, data.data(), 13);
		EXPECT_EQ(sliced(data.data(), 13, z), z2);
	}
}
