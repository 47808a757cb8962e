/*
 * HashCreationBase: per-byte tables for k-mer enumeration, each indexed by a byte's unsigned
 * value 0 to 255.
 *
 * createErrorMap: 0 for A, C, G, T in either case, 1 for every other byte.
 * createSymMap: the base code (A 0, C 1, G 2, T 3, either case), 0 for every other byte.
 * createRevSymMap: the code of the complement base (A 3, C 2, G 1, T 0), 0 for every other byte.
 */
#ifndef TARVIC_CLUSTERING_HASHCREATIONBASE_HPP
#define TARVIC_CLUSTERING_HASHCREATIONBASE_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <cstdint>

namespace tarvic
{
	namespace clustering
	{
		struct HashCreationBase
		{
			virtual ~HashCreationBase() {}

			static tarvic::autoarray::AutoArray<uint32_t> createErrorMap();
			static tarvic::autoarray::AutoArray<uint8_t> createSymMap();
			static tarvic::autoarray::AutoArray<uint8_t> createRevSymMap();
		};
	}
}
#endif
