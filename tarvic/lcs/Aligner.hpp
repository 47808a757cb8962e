/*
 * Aligner: interface of a pairwise aligner that leaves its result as an edit script.
 *
 * align(a, n, b, m) aligns the n bytes at a (string a, the reference side) with the m bytes at b;
 * getTraceContainer() then holds the script until the next call. alignPreMapped forwards to
 * align. An aligner object is used by one thread at a time.
 */
#ifndef TARVIC_LCS_ALIGNER_HPP
#define TARVIC_LCS_ALIGNER_HPP

#include <tarvic/lcs/AlignmentTraceContainer.hpp>

#include <cstdint>

namespace tarvic
{
	namespace lcs
	{
		struct Aligner
		{
			virtual ~Aligner() {}
			virtual void align(uint8_t const * a, uint64_t const n, uint8_t const * b, uint64_t const m) = 0;
			virtual void alignPreMapped(uint8_t const * a, uint64_t const n, uint8_t const * b, uint64_t const m)
			{
				align(a, n, b, m);
			}
			virtual AlignmentTraceContainer const & getTraceContainer() const = 0;
		};
	}
}
#endif
