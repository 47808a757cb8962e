/*
 * ChromosomeExons: the exons of an annotation grouped by annotation chromosome (an index of
 * GTFData::Vchr), each group in the annotation's exon order, with every chromosome's
 * coordinate-space size. RangeSets builds its sets from it; a caller that needs the exons of one
 * chromosome only (featcover, one reference per thread) takes them from here and builds that
 * chromosome's interval set itself, on its own thread, instead of all sets up front.
 *
 * ChromosomeExons(gtf, map, header): a chromosome of the alignment header gets the reference's
 * length as its size; one the header lacks gets the end of its last exon. An exon ending beyond
 * its reference's length throws a TarvicException "tarvic::gtf::RangeSets: for id=g
 * ref_id_in_bam=r ref_name=name we have an exon ending at e but length in bam is only l".
 *
 * begin(g), end(g): the exons of chromosome g, copies owned by this object (so the annotation may
 * go), empty ones included; g beyond the last chromosome throws (AutoArray::at). allSet(g): a new
 * interval set over sizes[g] holding the chromosome's non-empty exons in that order; its pointers
 * stay valid while this object lives. All members are const after construction, so any number of
 * threads may read one object at once.
 */
#ifndef TARVIC_GTF_CHROMOSOMEEXONS_HPP
#define TARVIC_GTF_CHROMOSOMEEXONS_HPP

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/geometry/RangeSet.hpp>
#include <tarvic/gtf/BAMGTFMap.hpp>
#include <tarvic/gtf/Exon.hpp>
#include <tarvic/gtf/GTFData.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvic
{
	namespace gtf
	{
		struct ChromosomeExons
		{
			typedef tarvic::geometry::RangeSet<Exon> range_set_type;

			private:
			// chromosome g's exons are exons[offsets[g], offsets[g + 1])
			tarvic::autoarray::AutoArray<Exon> exons;
			tarvic::autoarray::AutoArray<uint64_t> offsets;

			public:
			std::vector<uint64_t> sizes;

			ChromosomeExons(GTFData const & gtf, BAMGTFMap const & map, tarvic::alnio::BamHeader const & header);
			ChromosomeExons(ChromosomeExons const &) = delete;
			ChromosomeExons & operator=(ChromosomeExons const &) = delete;

			uint64_t size() const { return sizes.size(); }
			Exon const * begin(uint64_t const g) const
			{
				Exon const * const e = end(g);
				return e - (offsets[g + 1] - offsets[g]);
			}
			Exon const * end(uint64_t const g) const { return exons.begin() + offsets.at(g + 1); }
			std::unique_ptr<range_set_type> allSet(uint64_t const g) const;
		};
	}
}
#endif
