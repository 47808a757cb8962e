/*
 * EvaHash: Bob Jenkins' published hash functions.
 *
 * hash(k, length, initval): lookup2's hash() over bytes (12-byte blocks read as three
 * little-endian 32-bit words, whatever the host's byte order). Read-group and read-name hashes
 * use initval 0xb979379e.
 * hash642(k, length, level): lookup8's hash2() over 64-bit words, three words per round.
 * Both return exactly what the published functions return for the same input; neither throws.
 */
#ifndef TARVIC_HASHING_EVAHASH_HPP
#define TARVIC_HASHING_EVAHASH_HPP

#include <cstdint>

namespace tarvic
{
	namespace hashing
	{
		struct EvaHash
		{
			// lookup2's mixing step.
			static inline void mix(uint32_t & a, uint32_t & b, uint32_t & c)
			{
				a -= b; a -= c; a ^= (c >> 13);
				b -= c; b -= a; b ^= (a << 8);
				c -= a; c -= b; c ^= (b >> 13);
				a -= b; a -= c; a ^= (c >> 12);
				b -= c; b -= a; b ^= (a << 16);
				c -= a; c -= b; c ^= (b >> 5);
				a -= b; a -= c; a ^= (c >> 3);
				b -= c; b -= a; b ^= (a << 10);
				c -= a; c -= b; c ^= (b >> 15);
			}

			// lookup8's 64-bit mixing step.
			static inline void mix64(uint64_t & a, uint64_t & b, uint64_t & c)
			{
				a -= b; a -= c; a ^= (c >> 43);
				b -= c; b -= a; b ^= (a << 9);
				c -= a; c -= b; c ^= (b >> 8);
				a -= b; a -= c; a ^= (c >> 38);
				b -= c; b -= a; b ^= (a << 23);
				c -= a; c -= b; c ^= (b >> 5);
				a -= b; a -= c; a ^= (c >> 35);
				b -= c; b -= a; b ^= (a << 49);
				c -= a; c -= b; c ^= (b >> 11);
				a -= b; a -= c; a ^= (c >> 12);
				b -= c; b -= a; b ^= (a << 18);
				c -= a; c -= b; c ^= (b >> 22);
			}

			static uint32_t hash(uint8_t const * k, uint32_t length, uint32_t initval = 0);

			static uint32_t hash(char const * k, uint32_t length, uint32_t initval = 0)
			{
				return hash(reinterpret_cast<uint8_t const *>(k), length, initval);
			}

			static uint64_t hash642(uint64_t const * k, uint64_t length, uint64_t level);
		};
	}
}
#endif
