/*
 * Turns an edit script into two bit vectors over its steps and answers position queries with them:
 * select on IBV finds the step that consumes a b position, and rank on DBV counts the a positions
 * consumed before that step.
 */
#include <tarvic/lcs/PosMapping.hpp>

#include <cassert>

namespace tarvic
{
	namespace lcs
	{
		PosMapping::PosMapping(AlignmentTraceContainer const & trace, uint64_t const rabpos, uint64_t const raepos,
			uint64_t const rbbpos, uint64_t const rbepos)
		: DBV(), DBV1(0), IBV(), IBV1(0), abpos(rabpos), aepos(raepos), bbpos(rbbpos), bepos(rbepos)
		{
			uint64_t const n = trace.size();
			DBV = std::make_shared<tarvic::bitio::IndexedBitVector>(n + 1);
			IBV = std::make_shared<tarvic::bitio::IndexedBitVector>(n + 1);
			uint64_t cd = 0, ci = 0;
			AlignmentTraceContainer::step_type const * p = trace.traceBegin;
			for (uint64_t t = 0; t < n; ++t)
			{
				AlignmentTraceContainer::step_type const s = p[t];
				if (BaseConstants::advancesA(s))
				{
					DBV->set(t);
					++cd;
				}
				if (BaseConstants::advancesB(s))
				{
					IBV->set(t);
					++ci;
				}
			}
			assert(cd == aepos - abpos);
			assert(ci == bepos - bbpos);
			// Without this closing bit, select1 would find no set bit for y = bepos, nor for the a
			// side of insertions that end the script.
			DBV->set(n);
			IBV->set(n);
			DBV1 = cd + 1;
			IBV1 = ci + 1;
			DBV->setupIndex();
			IBV->setupIndex();
		}

		std::pair<int64_t, int64_t> PosMapping::mapBA(uint64_t const y) const
		{
			if (y < bbpos || y > bepos)
				return std::make_pair(-1, -1);
			uint64_t const ypos = y - bbpos;
			assert(ypos < IBV1);
			// Example with both starts 0 and the script match, insertion, match: DBV is 1011 and
			// IBV 1111. For y = 1, p = 1, p1 = 1 and DBV->select1(1) = 2, giving (1, -1).
			uint64_t const p = IBV->select1(ypos);
			uint64_t const p1 = DBV->rankm1(p);
			assert(p1 < DBV1);
			return std::make_pair(static_cast<int64_t>(abpos + p1),
				static_cast<int64_t>(p) - static_cast<int64_t>(DBV->select1(p1)));
		}
	}
}
