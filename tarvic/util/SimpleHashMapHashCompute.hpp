/*
 * SimpleHashMapHashCompute: the hash that chooses a key's first slot in SimpleHashMap,
 * lookup8's hash2 over the one 64-bit word of the key with level 0x9e3779b97f4a7c13.
 */
#ifndef TARVIC_UTIL_SIMPLEHASHMAPHASHCOMPUTE_HPP
#define TARVIC_UTIL_SIMPLEHASHMAPHASHCOMPUTE_HPP

#include <tarvic/hashing/EvaHash.hpp>
#include <cstdint>

namespace tarvic
{
	namespace util
	{
		template<typename key_type>
		struct SimpleHashMapHashCompute
		{
			static uint64_t hash(key_type const k)
			{
				uint64_t const w = static_cast<uint64_t>(k);
				return tarvic::hashing::EvaHash::hash642(&w, 1, 0x9e3779b97f4a7c13ull);
			}
		};
	}
}
#endif
