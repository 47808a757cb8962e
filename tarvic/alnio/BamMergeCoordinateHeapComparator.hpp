/*
 * BamMergeCoordinateHeapComparator: the heap order of the coordinate merge over the inputs'
 * current records. operator()(a, b) is true when input a's record comes after input b's:
 * records order by reference id and then position, both as unsigned 32-bit numbers (so -1
 * sorts last), then by input index.
 *
 * Ties at one reference and position therefore come out input by input, each input's in its
 * own order, whatever their strands. samtools merge differs there: it puts forward before
 * reverse records among equal positions before it looks at the input. Both orders are
 * coordinate orders; the records are the same.
 */
#ifndef TARVIC_ALNIO_BAMMERGECOORDINATEHEAPCOMPARATOR_HPP
#define TARVIC_ALNIO_BAMMERGECOORDINATEHEAPCOMPARATOR_HPP

#include <tarvic/alnio/BamAlignment.hpp>

#include <cstdint>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamMergeCoordinateHeapComparator
		{
			std::vector<BamAlignment *> const * algns;

			explicit BamMergeCoordinateHeapComparator(std::vector<BamAlignment *> const & ralgns) : algns(&ralgns) {}

			bool operator()(uint64_t const a, uint64_t const b) const
			{
				BamAlignment const & A = *(*algns)[a];
				BamAlignment const & B = *(*algns)[b];
				uint32_t const ra = static_cast<uint32_t>(A.getRefID());
				uint32_t const rb = static_cast<uint32_t>(B.getRefID());
				if (ra != rb)
					return ra > rb;
				uint32_t const pa = static_cast<uint32_t>(A.getPos());
				uint32_t const pb = static_cast<uint32_t>(B.getPos());
				if (pa != pb)
					return pa > pb;
				return a > b;
			}
		};
	}
}
#endif
