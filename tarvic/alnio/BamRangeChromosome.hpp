/*
 * BamRangeChromosome: a whole reference ("name").
 */
#ifndef TARVIC_ALNIO_BAMRANGECHROMOSOME_HPP
#define TARVIC_ALNIO_BAMRANGECHROMOSOME_HPP

#include <tarvic/alnio/BamRange.hpp>
#include <tarvic/alnio/BamHeader.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct BamRangeChromosome : public BamRange
		{
			BamRangeChromosome(std::string const & rname, BamHeader const & header)
			: BamRange(rname, static_cast<int64_t>(header.getIdForRefName(rname)), 0, 0)
			{
				// The lookup needs refid, which is set only once the base class is constructed, so
				// end is passed as 0 above and filled in here.
				end = header.getRefIDLength(refid);
			}

			int operator()(BamAlignment const & algn) const override
			{
				// Only the reference counts, not the position; compareRef's -1, 0 and 1 become 0,
				// 1 and 3.
				int const c = compareRef(algn);
				return c < 0 ? 0 : (c > 0 ? 3 : 1);
			}

			std::ostream & toStream(std::ostream & out) const override { return put(out, "BamRangeChromosome("); }
		};
	}
}
#endif
