/*
 * AlignmentTraceContainer: one edit script (trace) turning string a into string b.
 *
 * The script is the step range [traceBegin, traceEnd) in forward order (first column first);
 * traceEnd is always the end of the step array, whose size is the capacity. Producers reset()
 * the container (or resize() it when the capacity is too small) and write the script from its
 * last step to its first: --traceBegin, then *traceBegin = step. So a producer that finds the
 * path from its end stores it in forward order without reversing. reset() keeps the storage,
 * so one container serves many scripts; the capacity changes only through resize().
 *
 * The queries below read the stored script (member forms) or any step range (static forms).
 * Only the four edit kinds are counted; StepReserved (and any other value) consumes neither
 * string and is not a match. Allocation failures are AutoArray's TarvicExceptions; nothing else
 * fails except a k above 128 in getKMatchOffsets, which is a programming error (assertion).
 * A container belongs to one thread at a time.
 */
#ifndef TARVIC_LCS_ALIGNMENTTRACECONTAINER_HPP
#define TARVIC_LCS_ALIGNMENTTRACECONTAINER_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lcs/AlignmentStatistics.hpp>
#include <tarvic/lcs/PenaltyConstants.hpp>

#include <cassert>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>

namespace tarvic
{
	namespace lcs
	{
		struct AlignmentTraceContainer : public PenaltyConstants
		{
			typedef AlignmentTraceContainer this_type;
			typedef tarvic::autoarray::AutoArray<step_type> step_array_type;
			// (kind, run length) of one maximal run of equal steps
			typedef std::pair<step_type, uint64_t> op_block_type;

			// a run of k match steps starts at aStart in a and bStart in b (plus the caller's offsets)
			struct KMatch
			{
				uint64_t aStart;
				uint64_t bStart;

				KMatch() : aStart(0), bStart(0) {}
				KMatch(uint64_t const ra, uint64_t const rb) : aStart(ra), bStart(rb) {}
				bool operator==(KMatch const & o) const { return aStart == o.aStart && bStart == o.bStart; }
			};

			step_array_type steps;
			step_type * traceEnd;
			step_type * traceBegin;

			explicit AlignmentTraceContainer(uint64_t const n = 0)
			: steps(n), traceEnd(steps.end()), traceBegin(traceEnd) {}
			AlignmentTraceContainer(this_type const &) = delete;
			this_type & operator=(this_type const &) = delete;
			virtual ~AlignmentTraceContainer() {}

			// empties the script; the capacity stays
			void reset() { traceBegin = traceEnd = steps.end(); }

			// new storage of n steps (contents not cleared); the old script is lost
			void resize(uint64_t const n)
			{
				step_array_type nsteps(n, false);
				steps = nsteps;
				reset();
			}

			uint64_t capacity() const { return steps.size(); }
			uint64_t size() const { return static_cast<uint64_t>(traceEnd - traceBegin); }

			// prepends one step (the caller made sure the capacity suffices)
			void push_front(step_type const s)
			{
				assert(traceBegin > steps.begin());
				*(--traceBegin) = s;
			}

			// writes the maximal runs of equal steps from index 0 of blocks (grown to the script
			// length when smaller, never shrunk); returns their number
			template<typename blocks_array_type>
			uint64_t getOpBlocks(blocks_array_type & blocks) const
			{
				uint64_t const n = size();
				if (blocks.size() < n)
					blocks.resize(n);
				uint64_t o = 0;
				step_type const * p = traceBegin;
				while (p != traceEnd)
				{
					step_type const * q = p + 1;
					while (q != traceEnd && *q == *p)
						++q;
					blocks[o++] = op_block_type(*p, static_cast<uint64_t>(q - p));
					p = q;
				}
				return o;
			}

			static AlignmentStatistics getAlignmentStatistics(step_type const * first, step_type const * last);
			AlignmentStatistics getAlignmentStatistics() const { return getAlignmentStatistics(traceBegin, traceEnd); }

			// (length of a consumed, length of b consumed)
			static std::pair<uint64_t, uint64_t> getStringLengthUsed(step_type const * first, step_type const * last);
			std::pair<uint64_t, uint64_t> getStringLengthUsed() const { return getStringLengthUsed(traceBegin, traceEnd); }

			/*
			 * Walks steps from first until n positions of a are consumed (or the steps run out),
			 * then takes the insertion steps that directly follow. Returns (positions of a
			 * consumed, steps taken).
			 */
			static std::pair<uint64_t, uint64_t> advanceMaxA(step_type const * first, step_type const * last, uint64_t const n);

			/*
			 * Every window of k (1..128) consecutive match steps gives one KMatch at the positions
			 * of a and b where the window starts (plus aOffset, bOffset); windows overlap, results
			 * come in script order. out is filled from index 0 and grown as needed; returns the
			 * number written. One pass with a 128-bit shift register.
			 */
			template<typename kmatch_array_type>
			static uint64_t getKMatchOffsets(step_type const * first, step_type const * last, unsigned int const k,
				kmatch_array_type & out, uint64_t const aOffset, uint64_t const bOffset)
			{
				typedef unsigned __int128 window_type;
				window_type const all = ~static_cast<window_type>(0);
				window_type const kmask = (k >= 128) ? all : ((static_cast<window_type>(1) << k) - 1);
				assert(k <= CHAR_BIT*sizeof(kmask));
				assert(k >= 1);
				window_type const shiftmask = kmask >> 1;
				window_type window = 0;
				uint64_t apos = 0, bpos = 0, processed = 0, o = 0;
				for (step_type const * p = first; p != last; ++p)
				{
					if (processed >= k && window == kmask)
						out.push(o, KMatch(apos + aOffset - k, bpos + bOffset - k));
					step_type const s = *p;
					window = ((window & shiftmask) << 1) | static_cast<window_type>(s == StepMatch);
					apos += advancesA(s);
					bpos += advancesB(s);
					++processed;
				}
				if (processed >= k && window == kmask)
					out.push(o, KMatch(apos + aOffset - k, bpos + bOffset - k));
				return o;
			}

			// one character per step: "+" match, "-" mismatch, "I", "D", "R" reserved, "?" other
			static char stepToChar(step_type const s);
			static std::string traceToString(step_type const * first, step_type const * last);
			std::string traceToString() const { return traceToString(traceBegin, traceEnd); }
		};
	}
}
#endif
