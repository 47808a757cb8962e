/*
 * DupSetCallback: the abstract sink of duplicate decisions.
 *
 * operator()(r) records the alignments of one read-end record as duplicates (both ends of a
 * pair, the one end of a fragment). getNumDups() is the number of distinct alignments marked so
 * far. addOpticalDuplicates(library, n) adds n optical duplicates to a library's counters.
 * isMarked(rank) tells whether the alignment of that input rank was marked. flush() ends the
 * recording (implementations may do nothing).
 */
#ifndef TARVIC_ALNIO_DUPSETCALLBACK_HPP
#define TARVIC_ALNIO_DUPSETCALLBACK_HPP

#include <tarvic/alnio/ReadEnds.hpp>

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct DupSetCallback
		{
			virtual ~DupSetCallback() {}
			virtual void operator()(ReadEnds const & r) = 0;
			virtual uint64_t getNumDups() const = 0;
			virtual void addOpticalDuplicates(uint64_t const library, uint64_t const count) = 0;
			virtual bool isMarked(uint64_t const rank) const = 0;
			virtual void flush(uint64_t const n) = 0;
		};
	}
}
#endif
