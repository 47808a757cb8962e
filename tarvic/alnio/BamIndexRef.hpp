/*
 * BamIndexRef: the index data of one reference sequence: its bins, ascending by bin number,
 * and (BAI only) its linear index.
 */
#ifndef TARVIC_ALNIO_BAMINDEXREF_HPP
#define TARVIC_ALNIO_BAMINDEXREF_HPP

#include <tarvic/alnio/BamIndexBin.hpp>
#include <tarvic/alnio/BamIndexLinear.hpp>

#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamIndexRef
		{
			std::vector<BamIndexBin> bins;
			BamIndexLinear linear;
		};
	}
}
#endif
