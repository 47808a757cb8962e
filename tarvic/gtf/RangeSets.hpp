/*
 * RangeSets: per annotation chromosome (an index of GTFData::Vchr), three interval sets of exons
 * over the chromosome's coordinate space: the forward-strand exons, the reverse-strand exons and
 * all exons, each exon stored by its 0-based half-open interval [getFrom(), getTo()).
 *
 * RangeSets(gtf, map, header): the sizes and the exons of each chromosome are those of
 * ChromosomeExons (which throws for an exon ending beyond its reference's length); each set holds
 * its exons in the annotation's order. Empty exons are not stored.
 *
 * The sets point into this object's own copy of the exons, so the annotation may go once the sets
 * are built; the pointers a search returns stay valid while this object lives. Access the sets
 * through at(chromosome id), which checks the index; they are only read afterwards, by any number
 * of threads at once (RangeSet::search with an array pair per thread).
 */
#ifndef TARVIC_GTF_RANGESETS_HPP
#define TARVIC_GTF_RANGESETS_HPP

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/geometry/RangeSet.hpp>
#include <tarvic/gtf/BAMGTFMap.hpp>
#include <tarvic/gtf/ChromosomeExons.hpp>
#include <tarvic/gtf/Exon.hpp>
#include <tarvic/gtf/GTFData.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvic
{
	namespace gtf
	{
		struct RangeSets
		{
			typedef tarvic::geometry::RangeSet<Exon> range_set_type;
			typedef std::unique_ptr<range_set_type> range_set_ptr_type;
			typedef tarvic::autoarray::AutoArray<range_set_ptr_type> range_set_array_type;

			private:
			// the exons the sets point to
			ChromosomeExons exons;

			public:
			range_set_array_type forwardSets;
			range_set_array_type reverseSets;
			range_set_array_type allSets;
			std::vector<uint64_t> sizes;

			RangeSets(GTFData const & gtf, BAMGTFMap const & map, tarvic::alnio::BamHeader const & header);
			RangeSets(RangeSets const &) = delete;
			RangeSets & operator=(RangeSets const &) = delete;
		};
	}
}
#endif
