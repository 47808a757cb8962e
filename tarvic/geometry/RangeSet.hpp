/*
 * RangeSet: half-open ranges of positions in [0, size) kept in the nodes of an implicit binary
 * partition of the position space, so that the stored ranges overlapping a query are found by
 * visiting only the nodes the query touches.
 *
 * The range type must offer getFrom() and getTo() (unsigned; the range is [from, to)). The set
 * stores pointers to the caller's objects, which must stay in place while the set is used; it
 * never copies or frees them.
 *
 * Node numbering: the root has level `levels` (floor(log2 size), -1 for size 0) and spans
 * [0, 2^(levels+1)); a node of level l spans 2^(l+1) positions; the node of level l holding
 * position p is p / 2^(l+1) + 2^(levels-l) - 1 (root 0, its children 1 and 2, ...). A range is
 * stored in the deepest node that contains it, i.e. the highest level l at which bit l of its
 * first and of its last position differ (level -1 for a single position).
 *
 * insert(range): an empty range is ignored; a range ending beyond size throws a TarvicException
 * "[E] RangeSet<>::insert(): interval [from,to) len size". search(query[, out]): the stored
 * ranges whose positions meet the half-open query, each once, level by level from the root,
 * left to right within a level and in insertion order within a node; an empty query gives none.
 *
 * search(query, result, todo) const: the same ranges, found by a depth-first walk over an explicit
 * work stack (node, then its lower part, then its upper part; within a node in insertion order),
 * written as pointers to result[0, c) for the returned count c. Both arrays belong to the caller,
 * grow when needed and are meant to be reused: once grown, a search allocates nothing and keeps
 * no state of its own, so threads may search one set at once with an array pair each. A query
 * reaching beyond the set's size is walked only up to it (nothing is stored there).
 */
#ifndef TARVIC_GEOMETRY_RANGESET_HPP
#define TARVIC_GEOMETRY_RANGESET_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/FatalAssert.hpp>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

namespace tarvic
{
	namespace geometry
	{
		template<typename range_type>
		struct RangeSet
		{
			typedef range_type element_type;
			typedef std::vector<range_type const *> list_type;

			// One work item of the stack search: the part [from, to) of the query handled at a
			// level, and the split of that part at mid between the node's two children.
			struct SearchTodoElement
			{
				int32_t state;
				int32_t level;
				uint64_t from;
				uint64_t to;
				uint64_t low;
				uint64_t mid;
				uint64_t high;
				bool split;

				SearchTodoElement() : state(0), level(0), from(0), to(0), low(0), mid(0), high(0), split(false) {}
				SearchTodoElement(int64_t const rlevel, uint64_t const rfrom, uint64_t const rto)
				: state(0), level(static_cast<int32_t>(rlevel)), from(rfrom), to(rto), low(0), mid(0), high(0), split(false) {}
			};

			uint64_t const n;
			int64_t const levels;
			std::map<uint64_t, list_type> M;

			// The index of the highest set bit of v, -1 for 0.
			static int64_t length(uint64_t v)
			{
				int64_t l = -1;
				while (v)
				{
					v >>= 1;
					++l;
				}
				return l;
			}

			explicit RangeSet(uint64_t const rn) : n(rn), levels(length(rn)) {}

			// The number of the node of level l (-1 <= l <= levels) containing position p.
			uint64_t getNode(int64_t const l, uint64_t const p) const
			{
				return (p >> (l + 1)) + ((static_cast<uint64_t>(1) << (levels - l)) - 1);
			}

			void insert(range_type const & R)
			{
				uint64_t const from = R.getFrom();
				uint64_t const to = R.getTo();
				if (!(from < to))
					return;
				if (to > n)
				{
					tarvic::exception::TarvicException lme;
					lme.getStream() << "[E] RangeSet<>::insert(): interval [" << from << "," << to << ") len " << n << std::endl;
					lme.finish();
					throw lme;
				}

				uint64_t const last = to - 1;
				int64_t l = levels;
				while (l >= 0 && ((from >> l) & 1) == ((last >> l) & 1))
					--l;
				M[getNode(l, from)].push_back(&R);
			}

			template<typename query_type>
			void search(query_type const & Q, list_type & out) const
			{
				uint64_t const qfrom = Q.getFrom();
				uint64_t const qto = Q.getTo();
				// Stored ranges all lie below n, so the walk needs no position at or above it;
				// positions beyond the root's span would otherwise map to numbers of other nodes.
				uint64_t const wto = std::min(qto, n);
				if (!(qfrom < wto))
					return;

				std::deque<std::tuple<int64_t, uint64_t, uint64_t> > todo;
				todo.emplace_back(levels, qfrom, wto);

				while (!todo.empty())
				{
					int64_t const l = std::get<0>(todo.front());
					uint64_t const low = std::get<1>(todo.front());
					uint64_t const high = std::get<2>(todo.front());
					todo.pop_front();

					auto const it = M.find(getNode(l, low));
					if (it != M.end())
						for (range_type const * R : it->second)
						{
							// closed intervals [qfrom, qto - 1] and [from, to - 1] meet
							if (R->getFrom() < qto && qfrom < R->getTo())
								out.push_back(R);
						}

					if (l < 0)
						continue;
					if (((low >> l) & 1) == (((high - 1) >> l) & 1))
						todo.emplace_back(l - 1, low, high);
					else
					{
						uint64_t const m = ((low >> l) + 1) << l;
						todo.emplace_back(l - 1, low, m);
						todo.emplace_back(l - 1, m, high);
					}
				}
			}

			template<typename query_type>
			uint64_t search(query_type const & Q, tarvic::autoarray::AutoArray<range_type const *> & R,
				tarvic::autoarray::AutoArray<SearchTodoElement> & todo) const
			{
				uint64_t c = 0;
				uint64_t const qfrom = Q.getFrom();
				uint64_t const qto = Q.getTo();
				uint64_t const wto = std::min(qto, n);
				if (!(qfrom < wto))
					return 0;

				uint64_t top = 0;
				todo.push(top, SearchTodoElement(levels, qfrom, wto));

				while (top)
				{
					SearchTodoElement E = todo[--top];
					switch (E.state)
					{
						case 0:
						{
							if (!(E.from < E.to))
							{
								tarvic::exception::TarvicException lme;
								lme.getStream() << "[E] RangeSet<>::search(): interval [" << qfrom << "," << qto << ") len " << n
									<< " high=" << E.to << " low=" << E.from << std::endl;
								lme.finish();
								throw lme;
							}
							auto const it = M.find(getNode(E.level, E.from));
							if (it != M.end())
								for (range_type const * S : it->second)
									// closed intervals [qfrom, qto - 1] and [from, to - 1] meet
									if (S->getFrom() < qto && qfrom < S->getTo())
										R.push(c, S);

							E.low = E.from;
							E.high = E.to;
							E.split = E.level >= 0 && ((E.low >> E.level) & 1) != (((E.high - 1) >> E.level) & 1);
							if (E.split)
							{
								E.mid = ((E.low >> E.level) + 1) << E.level;
								TARVIC_FATAL_ASSERT(E.low < E.mid && E.mid < E.high);
							}
							E.state = 1;
							todo.push(top, E);
							break;
						}
						case 1:
							E.state = 2;
							todo.push(top, E);
							if (!E.split && E.level >= 0)
								todo.push(top, SearchTodoElement(E.level - 1, E.low, E.high));
							break;
						case 2:
							E.state = 3;
							todo.push(top, E);
							if (E.split)
								todo.push(top, SearchTodoElement(E.level - 1, E.low, E.mid));
							break;
						case 3:
							if (E.split)
								todo.push(top, SearchTodoElement(E.level - 1, E.mid, E.high));
							break;
					}
				}
				return c;
			}

			template<typename query_type>
			list_type search(query_type const & Q) const
			{
				list_type out;
				search(Q, out);
				return out;
			}
		};
	}
}
#endif
