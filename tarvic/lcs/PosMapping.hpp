/*
 * PosMapping: maps positions of string b to positions of string a through an edit script that
 * aligns a[abpos, aepos) with b[bbpos, bepos).
 *
 * Two rank/select bit vectors indexed by script step: DBV bit t is set when step t advances a
 * (match, mismatch, deletion), IBV bit t when it advances b (match, mismatch, insertion); a closing
 * bit after the last step is set in both, so aepos and bepos map to each other.
 *
 * mapBA(y): (-1, -1) for y outside [bbpos, bepos]; otherwise (x, offset) where x is the a position
 * that the step consuming b position y is paired with (offset 0: a match or mismatch), or, when
 * that step is an insertion, the next a position consumed after it, with offset minus the number
 * of steps up to the step that consumes it. Constant time (two select1, one rankm1).
 *
 * A script whose step counts disagree with the two stretches is a programming error (assertion).
 * A default-constructed mapping must receive a built one by move assignment before mapBA. After
 * construction a mapping is read-only and may be queried from any thread; the vectors are shared
 * between mappings that were moved from one another.
 */
#ifndef TARVIC_LCS_POSMAPPING_HPP
#define TARVIC_LCS_POSMAPPING_HPP

#include <tarvic/bitio/IndexedBitVector.hpp>
#include <tarvic/lcs/AlignmentTraceContainer.hpp>

#include <cstdint>
#include <memory>
#include <utility>

namespace tarvic
{
	namespace lcs
	{
		struct PosMapping
		{
			typedef std::shared_ptr<tarvic::bitio::IndexedBitVector> bit_vector_ptr;

			bit_vector_ptr DBV;
			uint64_t DBV1;
			bit_vector_ptr IBV;
			uint64_t IBV1;
			uint64_t abpos;
			uint64_t aepos;
			uint64_t bbpos;
			uint64_t bepos;

			PosMapping() : DBV(), DBV1(0), IBV(), IBV1(0), abpos(0), aepos(0), bbpos(0), bepos(0) {}
			PosMapping(AlignmentTraceContainer const & trace, uint64_t const rabpos, uint64_t const raepos,
				uint64_t const rbbpos, uint64_t const rbepos);
			PosMapping(PosMapping const &) = delete;
			PosMapping & operator=(PosMapping const &) = delete;
			PosMapping & operator=(PosMapping && o) noexcept
			{
				DBV = std::move(o.DBV);
				IBV = std::move(o.IBV);
				DBV1 = o.DBV1;
				IBV1 = o.IBV1;
				abpos = o.abpos;
				aepos = o.aepos;
				bbpos = o.bbpos;
				bepos = o.bepos;
				return *this;
			}

			std::pair<int64_t, int64_t> mapBA(uint64_t const y) const;
		};
	}
}
#endif
