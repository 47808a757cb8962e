/*
 * AlignmentStatistics: the counts of match, mismatch, insertion and deletion columns of an edit
 * script (AlignmentTraceContainer::getAlignmentStatistics). All zero after construction.
 *
 * operator<< writes the four counters as one line-free text:
 * "AlignmentStatistics(matches=..,mismatches=..,insertions=..,deletions=..)".
 */
#ifndef TARVIC_LCS_ALIGNMENTSTATISTICS_HPP
#define TARVIC_LCS_ALIGNMENTSTATISTICS_HPP

#include <cstdint>
#include <ostream>

namespace tarvic
{
	namespace lcs
	{
		struct AlignmentStatistics
		{
			uint64_t matches = 0;
			uint64_t mismatches = 0;
			uint64_t insertions = 0;
			uint64_t deletions = 0;
		};

		inline std::ostream & operator<<(std::ostream & out, AlignmentStatistics const & S)
		{
			return out << "AlignmentStatistics(matches=" << S.matches << ",mismatches=" << S.mismatches
				<< ",insertions=" << S.insertions << ",deletions=" << S.deletions << ")";
		}
	}
}
#endif
