/*
 * Sorts each chromosome's exons by strand into two interval sets and takes the combined set from
 * ChromosomeExons.
 */
#include <tarvic/gtf/RangeSets.hpp>

tarvic::gtf::RangeSets::RangeSets(GTFData const & gtf, BAMGTFMap const & map, tarvic::alnio::BamHeader const & header)
: exons(gtf, map, header), forwardSets(gtf.Vchr.size()), reverseSets(gtf.Vchr.size()), allSets(gtf.Vchr.size()),
  sizes(exons.sizes)
{
	for (uint64_t g = 0; g < exons.size(); ++g)
	{
		forwardSets[g].reset(new range_set_type(sizes[g]));
		reverseSets[g].reset(new range_set_type(sizes[g]));
		for (Exon const * E = exons.begin(g); E != exons.end(g); ++E)
		{
			// Any strand value other than 1, not just 0, lands in the reverse set.
			if (E->strand == 1)
				forwardSets[g]->insert(*E);
			else
				reverseSets[g]->insert(*E);
		}
		allSets[g] = exons.allSet(g);
	}
}
