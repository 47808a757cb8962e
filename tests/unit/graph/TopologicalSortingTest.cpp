#include <tarvic/graph/TopologicalSorting.hpp>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

using tarvic::graph::IdentityTargetProjector;
using tarvic::graph::ReachableVertices;
using tarvic::graph::TopologicalSorting;

typedef std::map<uint64_t, std::vector<uint64_t> > Graph;
typedef std::map<uint64_t, uint64_t> Order;

namespace
{
	// Reachability by repeated relaxation over the whole edge list.
	std::set<uint64_t> bruteReachable(Graph const & G, uint64_t const s)
	{
		std::set<uint64_t> R = {s};
		bool changed = true;
		while (changed)
		{
			changed = false;
			for (auto const & V : G)
				if (R.count(V.first))
					for (uint64_t t : V.second)
						changed = R.insert(t).second || changed;
		}
		return R;
	}

	// A cycle among the reachable vertices exists iff some reachable vertex reaches itself
	// through at least one edge.
	bool bruteHasCycle(Graph const & G, uint64_t const root)
	{
		for (uint64_t v : bruteReachable(G, root))
		{
			auto const it = G.find(v);
			if (it == G.end())
				continue;
			for (uint64_t t : it->second)
				if (bruteReachable(G, t).count(v))
					return true;
		}
		return false;
	}

	// Edge entries that carry their target in a field, to exercise a non-identity projector.
	struct Edge { uint64_t target; double weight; };
	struct EdgeProjector { uint64_t operator()(Edge const & e) const { return e.target; } };
}

TEST(TopologicalSorting, Examples)
{
	struct Case { Graph G; uint64_t root; bool ok; Order order; };
	std::vector<Case> const cases = {
		{{}, 5, true, {{5, 0}}},
		{{{1, {2, 3}}, {2, {3}}}, 1, true, {{1, 0}, {2, 1}, {3, 2}}},
		{{{1, {2}}, {2, {1}}}, 1, false, {}},
		{{{1, {1}}}, 1, false, {}},
		// a cycle not reachable from the root
		{{{1, {2}}, {3, {4}}, {4, {3}}}, 1, true, {{1, 0}, {2, 1}}},
		{{{1, {2}}, {2, {3}}}, 2, true, {{2, 0}, {3, 1}}},
		// repeated edges count once; targets are taken in increasing id order
		{{{1, {9, 4, 4, 9}}, {4, {9}}}, 1, true, {{1, 0}, {4, 1}, {9, 2}}},
		{{{1, {7, 3}}}, 1, true, {{1, 0}, {3, 1}, {7, 2}}},
		// cycle further down from the root
		{{{1, {2}}, {2, {3}}, {3, {4}}, {4, {2}}}, 1, false, {}},
	};
	for (auto const & C : cases)
	{
		auto const R = TopologicalSorting::topologicalSorting(C.G, C.root, IdentityTargetProjector());
		EXPECT_EQ(R.first, C.ok);
		EXPECT_EQ(R.second, C.order);
	}
}

TEST(TopologicalSorting, ReachableVertices)
{
	Graph const G = {{1, {2}}, {2, {3, 1}}, {3, {}}, {7, {1}}};
	EXPECT_EQ(ReachableVertices::reachableVertices(G, 1), (std::set<uint64_t>{1, 2, 3}));
	EXPECT_EQ(ReachableVertices::reachableVertices(G, 7), (std::set<uint64_t>{1, 2, 3, 7}));
	EXPECT_EQ(ReachableVertices::reachableVertices(G, 3), (std::set<uint64_t>{3}));
	EXPECT_EQ(ReachableVertices::reachableVertices(G, 42), (std::set<uint64_t>{42}));

	std::map<uint64_t, std::vector<Edge> > const H = {{1, {{5, 0.5}, {6, 1.0}}}, {5, {{6, 2.0}}}};
	EXPECT_EQ(ReachableVertices::reachableVertices(H, 1, EdgeProjector()), (std::set<uint64_t>{1, 5, 6}));
	auto const R = TopologicalSorting::topologicalSorting(H, 1, EdgeProjector());
	EXPECT_TRUE(R.first);
	EXPECT_EQ(R.second, (Order{{1, 0}, {5, 1}, {6, 2}}));
}

TEST(TopologicalSorting, RandomGraphsAgreeWithBruteForce)
{
	std::mt19937_64 rng(17);
	for (unsigned run = 0; run < 300; ++run)
	{
		unsigned const n = 1 + rng() % 12;
		// vertex ids are a random permutation of sparse numbers, so id order differs from rank order
		std::vector<uint64_t> id(n);
		for (unsigned i = 0; i < n; ++i)
			id[i] = i * 3 + 1;
		std::shuffle(id.begin(), id.end(), rng);

		Graph G;
		unsigned const m = rng() % (2 * n + 1);
		bool const dag = run % 2 == 0;
		for (unsigned e = 0; e < m; ++e)
		{
			unsigned a = rng() % n, b = rng() % n;
			if (dag)
			{
				if (a == b)
					continue;
				if (a > b)
					std::swap(a, b);
			}
			G[id[a]].push_back(id[b]);
		}
		uint64_t const root = id[rng() % n];

		std::set<uint64_t> const reach = bruteReachable(G, root);
		EXPECT_EQ(ReachableVertices::reachableVertices(G, root), reach);

		auto const R = TopologicalSorting::topologicalSorting(G, root);
		bool const cyclic = bruteHasCycle(G, root);
		ASSERT_EQ(R.first, !cyclic) << run;
		if (dag)
		{
			EXPECT_TRUE(R.first);
		}
		if (!R.first)
		{
			EXPECT_TRUE(R.second.empty());
			continue;
		}

		// every reachable vertex once, positions 0..|R|-1, every edge forward
		ASSERT_EQ(R.second.size(), reach.size());
		std::set<uint64_t> positions;
		for (auto const & P : R.second)
		{
			EXPECT_TRUE(reach.count(P.first));
			positions.insert(P.second);
		}
		EXPECT_EQ(positions.size(), reach.size());
		EXPECT_EQ(*positions.rbegin(), reach.size() - 1);
		for (uint64_t v : reach)
		{
			auto const it = G.find(v);
			if (it == G.end())
				continue;
			for (uint64_t t : it->second)
				EXPECT_LT(R.second.at(v), R.second.at(t));
		}
	}
}
