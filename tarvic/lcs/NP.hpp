/*
 * NP: unit-cost edit distance of two byte strings with one optimal edit script (furthest-reaching
 * points over diagonals, O((n + m) D) time for distance D).
 *
 * np(a, ae, b, be, self_check) aligns [a, ae) (string a) with [b, be) (string b), leaves the
 * script in the object's own trace container (forward order; it consumes all of a and all of b
 * and has exactly distance non-match steps) and returns the distance. Characters compare as raw
 * bytes. Pass d extends, on every diagonal -d..d (diagonal k holds the cells with i - j = k, a
 * point is named by its offset min(i, j)), the furthest point reachable with d edits and slides
 * along equal characters for free; the first pass whose point on the final diagonal n - m is the
 * end cell stops the search. Ties: a mismatch beats a deletion unless the deletion reaches
 * strictly further; an insertion wins only when strictly further than both. Each extension makes
 * a trace node (parent, step, slide length); the script is rebuilt from the final node.
 *
 * With self_check, a diagonal whose two positions are the same memory (a string aligned with
 * itself) never slides: its offset becomes -1 (see CheckSelf).
 *
 * Limits: each string must be shorter than 2^31 bytes and a call may create fewer than 2^31
 * nodes (about (D + 1)^2); beyond either the call throws a TarvicException instead of
 * overflowing. Allocation beyond the process memory limit throws (AutoArray). The work arrays
 * and the node array persist between calls and only grow. One thread at a time per object.
 */
#ifndef TARVIC_LCS_NP_HPP
#define TARVIC_LCS_NP_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lcs/Aligner.hpp>
#include <tarvic/lcs/AlignmentTraceContainer.hpp>
#include <tarvic/lcs/CheckSelf.hpp>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace tarvic
{
	namespace lcs
	{
		struct NP : public Aligner, public AlignmentTraceContainer
		{
			typedef NP this_type;

			struct NPElement
			{
				// furthest offset on the diagonal after sliding; -1: closed by the self-check
				int64_t offset;
				// the trace node that reached it
				int64_t node;
			};

			struct TraceElement
			{
				int64_t parent;
				int64_t slideLength;
				// 0 (StepMatch) marks the root; otherwise the node's edit step
				step_type step;
			};

			static int64_t constexpr maxLength = std::numeric_limits<int32_t>::max();
			static int64_t constexpr maxNodes = std::numeric_limits<int32_t>::max();

			tarvic::autoarray::AutoArray<NPElement> DE0;
			tarvic::autoarray::AutoArray<NPElement> DE1;
			tarvic::autoarray::AutoArray<TraceElement, tarvic::autoarray::alloc_type_c> trace;

			NP() : AlignmentTraceContainer(0) {}

			void align(uint8_t const * a, uint64_t const n, uint8_t const * b, uint64_t const m) override
			{
				np(a, a + n, b, b + m, false);
			}

			AlignmentTraceContainer const & getTraceContainer() const override
			{
				return static_cast<AlignmentTraceContainer const &>(*this);
			}

			// the number of equal characters a[o + t] = b[o + t], t = 0, 1, ..., up to the end of
			// the shorter string; 0 when o is at or past an end
			template<typename iter_a, typename iter_b>
			static int64_t slide(iter_a const a, iter_a const ae, iter_b const b, iter_b const be, int64_t const o)
			{
				int64_t const na = static_cast<int64_t>(ae - a);
				int64_t const nb = static_cast<int64_t>(be - b);
				if (o >= na || o >= nb)
					return 0;
				int64_t const lim = std::min(na, nb) - o;
				if constexpr (std::is_pointer_v<iter_a> && std::is_pointer_v<iter_b>
					&& sizeof(*a) == 1 && sizeof(*b) == 1)
					return slideBytes(reinterpret_cast<uint8_t const *>(a + o), reinterpret_cast<uint8_t const *>(b + o), lim);
				else
				{
					iter_a pa = a + o;
					iter_b pb = b + o;
					int64_t t = 0;
					while (t < lim && static_cast<uint8_t>(pa[t]) == static_cast<uint8_t>(pb[t]))
						++t;
					return t;
				}
			}

			template<typename iter_a, typename iter_b>
			int64_t np(iter_a const a, iter_a const ae, iter_b const b, iter_b const be, bool const self_check = false)
			{
				if (self_check)
					return npTemplate<iter_a, iter_b, true>(a, ae, b, be);
				else
					return npTemplate<iter_a, iter_b, false>(a, ae, b, be);
			}

			private:
			static int64_t slideBytes(uint8_t const * pa, uint8_t const * pb, int64_t const lim)
			{
				int64_t t = 0;
				while (t + 8 <= lim)
				{
					uint64_t wa, wb;
					std::memcpy(&wa, pa + t, 8);
					std::memcpy(&wb, pb + t, 8);
					uint64_t const x = wa ^ wb;
					if (x)
						return t + (__builtin_ctzll(x) >> 3);
					t += 8;
				}
				while (t < lim && pa[t] == pb[t])
					++t;
				return t;
			}

			[[noreturn]] static void throwLengthLimit(uint64_t const n, uint64_t const m);
			[[noreturn]] static void throwNodeLimit(int64_t const d);
			[[noreturn]] static void throwSetup(int64_t const n, int64_t const m, int64_t const sn, int64_t const numdiag, int64_t const fdiag);
			[[noreturn]] static void throwPassLimit(int64_t const d);

			void ensureTrace(int64_t const need)
			{
				if (static_cast<int64_t>(trace.size()) < need)
					trace.resize(std::max(static_cast<int64_t>(trace.size() * 11 / 10), need));
			}

			int64_t newNode(int64_t const nodeid, int64_t const parent, step_type const step, int64_t const slideLength)
			{
				assert(nodeid < static_cast<int64_t>(trace.size()));
				TraceElement & T = trace[nodeid];
				T.parent = parent;
				T.step = step;
				T.slideLength = slideLength;
				return nodeid;
			}

			void fillSteps(int64_t const count, step_type const step)
			{
				for (int64_t i = 0; i < count; ++i)
					push_front(step);
			}

			/*
			 * Sets diagonal k of C from a start offset reached by step from the diagonal whose node
			 * is parent: slides (unless the self-check closes the diagonal) and makes a node.
			 */
			template<typename iter_a, typename iter_b, bool self_check>
			void extend(NPElement * C, int64_t const k, int64_t const start, int64_t const parent, step_type const step,
				int64_t & nodes, iter_a const a, int64_t const n, iter_b const b, int64_t const m, int64_t const fdiag, int64_t const goal)
			{
				int64_t const sa = std::max<int64_t>(k, 0);
				int64_t const sb = std::max<int64_t>(-k, 0);
				bool inside = sa <= n && sb <= m;
				if (inside && !CheckSelf<iter_a, iter_b, self_check>::check(a + sa, b + sb))
				{
					C[k].node = newNode(nodes++, parent, step, 0);
					C[k].offset = (k == fdiag && start == goal) ? goal : -1;
					return;
				}
				int64_t const s = (inside && start >= 0) ? slide(a + sa, a + n, b + sb, b + m, start) : 0;
				C[k].node = newNode(nodes++, parent, step, s);
				C[k].offset = start + s;
			}

			template<typename iter_a, typename iter_b, bool self_check>
			int64_t npTemplate(iter_a const a, iter_a const ae, iter_b const b, iter_b const be);
		};

		template<typename iter_a, typename iter_b, bool self_check>
		int64_t NP::npTemplate(iter_a const a, iter_a const ae, iter_b const b, iter_b const be)
		{
			int64_t const n = static_cast<int64_t>(ae - a);
			int64_t const m = static_cast<int64_t>(be - b);

			if (n == 0 || m == 0)
			{
				int64_t const len = n ? n : m;
				if (capacity() < static_cast<uint64_t>(len))
					resize(len);
				reset();
				fillSteps(len, n ? StepDeletion : StepInsertion);
				return len;
			}
			if (n > maxLength || m > maxLength)
				throwLengthLimit(n, m);

			int64_t const fdiag = n - m;
			int64_t const goal = std::min(n, m);
			int64_t const sn = std::max(n, m);
			// with the self-check a path may need up to n + m edits (no diagonal slides)
			int64_t const radius = self_check ? n + m : sn;
			int64_t const numdiag = 2 * radius + 1;

			if (static_cast<int64_t>(DE0.size()) < numdiag)
			{
				DE0 = tarvic::autoarray::AutoArray<NPElement>(numdiag, false);
				DE1 = tarvic::autoarray::AutoArray<NPElement>(numdiag, false);
			}
			if (radius + fdiag < 0 || radius + fdiag >= static_cast<int64_t>(DE0.size()) || radius + fdiag >= static_cast<int64_t>(DE1.size()))
				throwSetup(n, m, sn, numdiag, fdiag);

			NPElement * P = DE0.begin() + radius;
			NPElement * C = DE1.begin() + radius;
			P[fdiag].offset = 0;
			C[fdiag].offset = 0;

			int64_t nodes = 0;
			ensureTrace(1);

			// pass 0: the root slides along diagonal 0
			{
				int64_t const s = CheckSelf<iter_a, iter_b, self_check>::check(a, b) ? slide(a, ae, b, be, 0) : 0;
				P[0].node = newNode(nodes++, 0, StepMatch, s);
				P[0].offset = s;
			}

			int64_t d = 1;
			if (P[fdiag].offset != goal)
			{
				// pass 1
				ensureTrace(nodes + 3);
				int64_t const o0 = P[0].offset;
				int64_t const p0 = P[0].node;
				extend<iter_a, iter_b, self_check>(C, -1, o0, p0, StepInsertion, nodes, a, n, b, m, fdiag, goal);
				extend<iter_a, iter_b, self_check>(C, 0, o0 + 1, p0, StepMismatch, nodes, a, n, b, m, fdiag, goal);
				extend<iter_a, iter_b, self_check>(C, 1, o0, p0, StepDeletion, nodes, a, n, b, m, fdiag, goal);
				std::swap(P, C);
				d = 2;

				int64_t constexpr none = std::numeric_limits<int64_t>::min() / 2;
				while (P[fdiag].offset != goal)
				{
					if (d > radius)
						throwPassLimit(d);
					if (nodes + 2 * d + 1 > maxNodes)
						throwNodeLimit(d);
					ensureTrace(nodes + 2 * d + 1);

					for (int64_t k = -d; k <= d; ++k)
					{
						int64_t const del = (k >= -d + 2) ? P[k - 1].offset + (k <= 0 ? 1 : 0) : none;
						int64_t const mis = (k >= -d + 1 && k <= d - 1) ? P[k].offset + 1 : none;
						int64_t const ins = (k <= d - 2) ? P[k + 1].offset + (k >= 0 ? 1 : 0) : none;
						int64_t best, src;
						step_type step;
						if (del > mis)
						{
							best = del;
							src = k - 1;
							step = StepDeletion;
						}
						else
						{
							best = mis;
							src = k;
							step = StepMismatch;
						}
						if (ins > best)
						{
							best = ins;
							src = k + 1;
							step = StepInsertion;
						}
						extend<iter_a, iter_b, self_check>(C, k, best, P[src].node, step, nodes, a, n, b, m, fdiag, goal);
					}
					std::swap(P, C);
					++d;
				}
			}
			int64_t const distance = d - 1;

			// rebuild the script from the final node back to the root
			int64_t const need = goal + distance;
			if (capacity() < static_cast<uint64_t>(need))
				resize(need);
			reset();
			int64_t node = P[fdiag].node;
			while (trace[node].step != StepMatch)
			{
				TraceElement const & T = trace[node];
				fillSteps(T.slideLength, StepMatch);
				push_front(T.step);
				node = T.parent;
			}
			fillSteps(trace[node].slideLength, StepMatch);
			return distance;
		}
	}
}
#endif
