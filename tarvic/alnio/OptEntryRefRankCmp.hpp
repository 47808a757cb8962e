/*
 * OptEntryRefRankCmp: strict less-than order of OptEntry records by reference rank, then by
 * duplicate rank, both ascending.
 */
#ifndef TARVIC_ALNIO_OPTENTRYREFRANKCMP_HPP
#define TARVIC_ALNIO_OPTENTRYREFRANKCMP_HPP

#include <tarvic/alnio/OptEntry.hpp>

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
		};
	}
}
#endif
