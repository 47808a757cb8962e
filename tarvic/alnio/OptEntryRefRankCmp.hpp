/*
 * OptEntryRefRankCmp: strict less-than order of OptEntry records by reference rank, then by
 * duplicate rank, both ascending. lessSerialised(a, b) is the same order on two serialised
 * records (duplicate rank, then reference rank, each 8 bytes big endian), for sorting them
 * without reading them back; serialisedKey(p) is (reference rank, duplicate rank) of the
 * serialised record at p, whose < is the same order again, for sorting on keys.
 */
#ifndef TARVIC_ALNIO_OPTENTRYREFRANKCMP_HPP
#define TARVIC_ALNIO_OPTENTRYREFRANKCMP_HPP

#include <tarvic/alnio/OptEntry.hpp>

#include <cstdint>
#include <cstring>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		struct OptEntryRefRankCmp
		{
			bool operator()(OptEntry const & A, OptEntry const & B) const
			{
				if (A.refrank != B.refrank)
					return A.refrank < B.refrank;
				return A.duprank < B.duprank;
			}

			bool lessSerialised(uint8_t const * a, uint8_t const * b) const
			{
				int const r = std::memcmp(a + 8, b + 8, 8);
				if (r)
					return r < 0;
				return std::memcmp(a, b, 8) < 0;
			}

			std::pair<uint64_t, uint64_t> serialisedKey(uint8_t const * p) const
			{
				uint64_t dup = 0, ref = 0;
				for (unsigned int i = 0; i < 8; ++i)
				{
					dup = (dup << 8) | p[i];
					ref = (ref << 8) | p[8 + i];
				}
				return std::pair<uint64_t, uint64_t>(ref, dup);
			}
		};
	}
}
#endif
