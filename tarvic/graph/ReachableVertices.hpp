/*
 * ReachableVertices: the vertices reachable from a start vertex of a directed graph.
 *
 * The graph is an ordered map from vertex id (unsigned 64-bit) to the list of its outgoing edge
 * entries; a vertex without outgoing edges may be missing. The projector is called with an edge
 * entry and returns its target vertex id. The result holds start itself. Iterative (explicit
 * stack), so deep graphs do not exhaust the call stack.
 */
#ifndef TARVIC_GRAPH_REACHABLEVERTICES_HPP
#define TARVIC_GRAPH_REACHABLEVERTICES_HPP

#include <tarvic/graph/IdentityTargetProjector.hpp>

#include <cstdint>
#include <set>
#include <vector>

namespace tarvic
{
	namespace graph
	{
		struct ReachableVertices
		{
			template<typename graph_type, typename projector_type = IdentityTargetProjector>
			static std::set<uint64_t> reachableVertices(
				graph_type const & edges, uint64_t const start, projector_type const & projector = projector_type())
			{
				std::set<uint64_t> R;
				std::vector<uint64_t> S;
				R.insert(start);
				S.push_back(start);

				while (!S.empty())
				{
					uint64_t const v = S.back();
					S.pop_back();
					auto const it = edges.find(v);
					if (it == edges.end())
						continue;
					for (auto const & e : it->second)
					{
						uint64_t const t = projector(e);
						if (R.insert(t).second)
							S.push_back(t);
					}
				}

				return R;
			}
		};
	}
}
#endif
