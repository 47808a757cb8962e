/*
 * Groups the exons by chromosome in one array and settles a length for each chromosome, which
 * later sizes its interval set. The constructor first counts exons and finds the largest end, then
 * takes the header's length for mapped chromosomes, and last places the exons; allSet() builds a
 * new set per call.
 */
#include <tarvic/gtf/ChromosomeExons.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>

tarvic::gtf::ChromosomeExons::ChromosomeExons(GTFData const & gtf, BAMGTFMap const & map, tarvic::alnio::BamHeader const & header)
: exons(gtf.next_exon_id, false), offsets(gtf.Vchr.size() + 1), sizes(gtf.Vchr.size(), 0)
{
	uint64_t const numChr = gtf.Vchr.size();
	std::vector<uint64_t> chrOf(gtf.next_exon_id);

	for (uint64_t i = 0; i < gtf.next_exon_id; ++i)
	{
		Exon const & E = gtf.Aexon[i];
		Transcript const & T = gtf.Atranscript.at(E.transcript_index);
		uint64_t const g = gtf.Agene.at(T.gene_index).chr_id;
		chrOf[i] = g;
		sizes.at(g) = std::max(sizes.at(g), E.getTo());
		// Counting one slot up lets the prefix sum turn offsets[g] into the first index of g:
		// counts 2, 0, 3 give 0, 2, 2, 5.
		offsets[g + 1] += 1;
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

	// a stable counting sort by chromosome
	for (uint64_t g = 0; g < numChr; ++g)
		offsets[g + 1] += offsets[g];
	std::vector<uint64_t> next(offsets.begin(), offsets.begin() + numChr);
	for (uint64_t i = 0; i < gtf.next_exon_id; ++i)
		exons[next[chrOf[i]]++] = gtf.Aexon[i];
}

std::unique_ptr<tarvic::gtf::ChromosomeExons::range_set_type> tarvic::gtf::ChromosomeExons::allSet(uint64_t const g) const
{
	// The set stores pointers to the exons visited here, so it must not outlive them.
	std::unique_ptr<range_set_type> set(new range_set_type(sizes.at(g)));
	for (Exon const * E = begin(g); E != end(g); ++E)
		set->insert(*E);
	return set;
}
