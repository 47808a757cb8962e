/*
 * BamIndexLinear: the linear index of one reference in a BAI file: for each 16384-base window
 * the smallest virtual offset of a record overlapping it. CSI files have none (empty).
 */
#ifndef TARVIC_ALNIO_BAMINDEXLINEAR_HPP
#define TARVIC_ALNIO_BAMINDEXLINEAR_HPP

#include <cstdint>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamIndexLinear
		{
			std::vector<uint64_t> intervals;
		};
	}
}
#endif
