/*
 * OptEntryRefRankCmp: strict less-than order of OptEntry records by reference rank, then by
 * duplicate rank, both ascending. lessSerialised(a, b) is the same order on two serialised
 * records (duplicate rank, then reference rank, each 8 bytes big endian), for sorting them
 * without reading them back.
 */
#ifndef TARVIC_ALNIO_OPTENTRYREFRANKCMP_HPP
#define TARVIC_ALNIO_OPTENTRYREFRANKCMP_HPP

#include <tarvic/alnio/OptEntry.hpp>

#include <cstdint>
#include <cstring>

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
		};
	}
}
#endif
