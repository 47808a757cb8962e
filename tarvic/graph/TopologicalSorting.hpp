/*
 * TopologicalSorting: a topological order of the vertices reachable from a root (Kahn's method).
 *
 * The graph and projector are as for ReachableVertices. Vertices without incoming edges are
 * queued in increasing id order, and the targets of a taken vertex are visited in increasing id
 * order, so the order is deterministic. Repeated edges count once.
 *
 * Returns (true, map from vertex to its position from 0) when the reachable part has no cycle,
 * otherwise (false, empty map).
 */
#ifndef TARVIC_GRAPH_TOPOLOGICALSORTING_HPP
#define TARVIC_GRAPH_TOPOLOGICALSORTING_HPP

#include <tarvic/graph/ReachableVertices.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>

namespace tarvic
{
	namespace graph
	{
		struct TopologicalSorting
		{
			template<typename graph_type, typename projector_type = IdentityTargetProjector>
			static std::pair<bool, std::map<uint64_t, uint64_t> > topologicalSorting(
				graph_type const & edges, uint64_t const root, projector_type const & projector = projector_type())
			{
				std::set<uint64_t> const R = ReachableVertices::reachableVertices(edges, root, projector);

				std::map<uint64_t, std::set<uint64_t> > out;
				std::map<uint64_t, std::set<uint64_t> > in;

				for (uint64_t const v : R)
				{
					auto const it = edges.find(v);
					if (it == edges.end())
						continue;
					for (auto const & e : it->second)
					{
						uint64_t const t = projector(e);
						out[v].insert(t);
						in[t].insert(v);
					}
				}

				std::deque<uint64_t> Q;
				for (uint64_t const v : R)
					if (in.find(v) == in.end())
						Q.push_back(v);

				std::map<uint64_t, uint64_t> order;
				uint64_t pos = 0;

				while (!Q.empty())
				{
					uint64_t const v = Q.front();
					Q.pop_front();
					order[v] = pos++;

					auto const ito = out.find(v);
					if (ito == out.end())
						continue;

					for (uint64_t const t : ito->second)
					{
						auto const iti = in.find(t);
						iti->second.erase(v);
						if (iti->second.empty())
						{
							in.erase(iti);
							Q.push_back(t);
						}
					}
					out.erase(ito);
				}

				if (!out.empty() || !in.empty())
					return std::make_pair(false, std::map<uint64_t, uint64_t>());
				return std::make_pair(true, order);
			}
		};
	}
}
#endif
