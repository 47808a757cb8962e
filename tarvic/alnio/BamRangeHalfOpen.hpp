/*
 * BamRangeHalfOpen: a reference from a 1-based position to its end ("name:a").
 */
#ifndef TARVIC_ALNIO_BAMRANGEHALFOPEN_HPP
#define TARVIC_ALNIO_BAMRANGEHALFOPEN_HPP

#include <tarvic/alnio/BamRange.hpp>
#include <tarvic/alnio/BamHeader.hpp>

namespace tarvic
{
	namespace alnio
	{
		// Classifies a record against a range that runs to the reference's end: 0 before it, 1
		// overlapping, 3 on a later reference.
		struct BamRangeHalfOpen : public BamRange
		{
			// rstart is 1-based
			BamRangeHalfOpen(std::string const & rname, int64_t const rstart, BamHeader const & header)
			: BamRange(rname, static_cast<int64_t>(header.getIdForRefName(rname)), rstart - 1, 0)
			{
				// Set here because the lookup needs the refid stored by the base, which got 0 as a
				// placeholder.
				end = header.getRefIDLength(refid);
			}

			int operator()(BamAlignment const & algn) const override
			{
				int const c = compareRef(algn);
				if (c)
					return c < 0 ? 0 : 3;
				int64_t const rend = spanEnd(algn);
				// For "name:101" start is 100, so rend 100 gives 0 and rend 101 gives 1.
				return start < rend ? 1 : 0;
			}

			std::ostream & toStream(std::ostream & out) const override { return put(out, "BamRangeHalfOpen("); }
		};
	}
}
#endif
