/*
 * BAMGTFMap: ties the reference ids of an alignment header to the chromosome ids of an annotation
 * (GTFData::Vchr) by name. bamtogtf has one entry per header reference (the annotation's
 * chromosome id with that name, or -1); gtftobam one entry per name of Vchr (the header's
 * reference id with that name, or -1; when two references share a name, the later one).
 */
#ifndef TARVIC_GTF_BAMGTFMAP_HPP
#define TARVIC_GTF_BAMGTFMAP_HPP

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/gtf/GTFData.hpp>

#include <cstdint>
#include <vector>

namespace tarvic
{
	namespace gtf
	{
		struct BAMGTFMap
		{
			std::vector<int64_t> bamtogtf;
			std::vector<int64_t> gtftobam;

			BAMGTFMap(tarvic::alnio::BamHeader const & header, GTFData const & gtf);
		};
	}
}
#endif
