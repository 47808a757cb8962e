#include <tarvic/gtf/RangeSets.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>

tarvic::gtf::RangeSets::RangeSets(GTFData const & gtf, BAMGTFMap const & map, tarvic::alnio::BamHeader const & header)
: exons(gtf.next_exon_id, false), forwardSets(gtf.Vchr.size()), reverseSets(gtf.Vchr.size()), allSets(gtf.Vchr.size()),
  sizes(gtf.Vchr.size(), 0)
{
	uint64_t const numChr = gtf.Vchr.size();
	std::vector<uint64_t> chrOf(gtf.next_exon_id);

	for (uint64_t i = 0; i < gtf.next_exon_id; ++i)
	{
		exons[i] = gtf.Aexon[i];
		Transcript const & T = gtf.Atranscript.at(exons[i].transcript_index);
		uint64_t const g = gtf.Agene.at(T.gene_index).chr_id;
		chrOf[i] = g;
		sizes.at(g) = std::max(sizes.at(g), exons[i].getTo());
	}

	for (uint64_t g = 0; g < numChr; ++g)
	{
		int64_t const r = map.gtftobam.at(g);
		if (r < 0)
			continue;
		uint64_t const length = static_cast<uint64_t>(header.getRefIDLength(r));
		if (length < sizes[g])
		{
			tarvic::exception::TarvicException lme;
			lme.getStream() << "tarvic::gtf::RangeSets: for id=" << g << " ref_id_in_bam=" << r << " ref_name="
				<< header.getRefIDName(r) << " we have an exon ending at " << sizes[g] << " but length in bam is only "
				<< length << std::endl;
			lme.finish();
			throw lme;
		}
		sizes[g] = length;
	}

	for (uint64_t g = 0; g < numChr; ++g)
	{
		forwardSets[g].reset(new range_set_type(sizes[g]));
		reverseSets[g].reset(new range_set_type(sizes[g]));
		allSets[g].reset(new range_set_type(sizes[g]));
	}

	for (uint64_t i = 0; i < gtf.next_exon_id; ++i)
	{
		Exon const & E = exons[i];
		if (E.strand == 1)
			forwardSets.at(chrOf[i])->insert(E);
		else
			reverseSets.at(chrOf[i])->insert(E);
		allSets.at(chrOf[i])->insert(E);
	}
}
