/*
 * BamRangeInterval: the 1-based closed interval a..b of a reference ("name:a-b"), stored as
 * [a-1, b).
 */
#ifndef TARVIC_ALNIO_BAMRANGEINTERVAL_HPP
#define TARVIC_ALNIO_BAMRANGEINTERVAL_HPP

#include <tarvic/alnio/BamRange.hpp>
#include <tarvic/alnio/BamHeader.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct BamRangeInterval : public BamRange
		{
			// rstart is 1-based, rend 1-based inclusive (= 0-based exclusive)
			BamRangeInterval(std::string const & rname, int64_t const rstart, int64_t const rend, BamHeader const & header)
			: BamRange(rname, static_cast<int64_t>(header.getIdForRefName(rname)), rstart - 1, rend) {}

			int operator()(BamAlignment const & algn) const override
			{
				int const c = compareRef(algn);
				if (c)
					return c < 0 ? 0 : 3;
				int64_t const pos = algn.getPos();
				int64_t const rend = spanEnd(algn);
				if (rend <= start)
					return 0;
				if (pos >= end)
					return 3;
				return 1;
			}

			std::ostream & toStream(std::ostream & out) const override { return put(out, "BamRangeInterval("); }
		};
	}
}
#endif
