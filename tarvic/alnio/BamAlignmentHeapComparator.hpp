/*
 * BamAlignmentHeapComparator<comparator_type>: compares two indices into an array of records
 * by the record order of the comparator. operator()(i, j) is true when record i comes after
 * record j (compareInt > 0), so that a standard max-heap priority queue yields the smallest
 * record first. Neither the comparator nor the array is owned.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTHEAPCOMPARATOR_HPP
#define TARVIC_ALNIO_BAMALIGNMENTHEAPCOMPARATOR_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		template<typename comparator_type>
		struct BamAlignmentHeapComparator
		{
			comparator_type const & comparator;
			BamAlignment const * algns;

			BamAlignmentHeapComparator(comparator_type const & rcomparator, BamAlignment const * ralgns)
			: comparator(rcomparator), algns(ralgns) {}

			bool operator()(uint64_t const i, uint64_t const j) const
			{
				BamAlignment const & A = algns[i];
				BamAlignment const & B = algns[j];
				return comparator.compareInt(A.D(), A.recordLength, B.D(), B.recordLength) > 0;
			}
		};
	}
}
#endif
