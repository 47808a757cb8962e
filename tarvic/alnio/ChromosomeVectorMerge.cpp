/*
 * Merges reference lists by treating each distinct reference as a graph node and each pair of
 * neighbours in an input as an edge. Identical lists take a short path that copies the first one.
 * Otherwise the comparator sorts and collapses the references, a topological sort orders the
 * nodes, and the sorted order is used when the edges contain a cycle. The map from input ids to
 * merged ids is filled last, once the final positions are known.
 */
#include <tarvic/alnio/ChromosomeVectorMerge.hpp>
#include <tarvic/alnio/StrCmpNum.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

namespace tarvic
{
	namespace alnio
	{
		// Only a reference to the input vector is kept, so it must outlive the comparator. Without
		// compareKV the inner lists of kv stay empty, and operator() returns before it would index
		// them.
		ChromosomeVectorMerge::ChromosomeIndexComparator::ChromosomeIndexComparator(std::vector<std::vector<Chromosome> const *> const & rinputs, bool const rcompareKV)
		: inputs(rinputs), compareKV(rcompareKV), kv(rinputs.size())
		{
			// the sorted extra fields are computed once (and checked) rather than per comparison
			if (compareKV)
				for (uint64_t i = 0; i < inputs.size(); ++i)
					for (Chromosome const & c : *inputs[i])
						kv[i].push_back(c.getSortedKeyValuePairs());
		}

		bool ChromosomeVectorMerge::ChromosomeIndexComparator::operator()(std::pair<uint64_t, uint64_t> const & a, std::pair<uint64_t, uint64_t> const & b) const
		{
			Chromosome const & A = (*inputs[a.first])[a.second];
			Chromosome const & B = (*inputs[b.first])[b.second];
			int const c = StrCmpNum::strcmpnum(A.name.data(), A.name.data() + A.name.size(), B.name.data(), B.name.data() + B.name.size());
			if (c)
				return c < 0;
			if (A.length != B.length)
				return A.length < B.length;
			if (!compareKV)
				return false;
			// plain lexicographic order of the sorted pairs (a proper prefix is smaller), so
			// that the order stays a strict weak order
			return kv[a.first][a.second] < kv[b.first][b.second];
		}

		ChromosomeVectorMerge::ChromosomeVectorMerge(std::vector<std::vector<Chromosome> const *> const & inputs, bool const compareKV)
		: chromosomes(), chromosomesmap(inputs.size()), topological(false)
		{
			typedef std::pair<uint64_t, uint64_t> ref_type;
			ChromosomeIndexComparator const comp(inputs, compareKV);

			bool same = true;
			for (uint64_t i = 1; same && i < inputs.size(); ++i)
			{
				if (inputs[i]->size() != inputs[0]->size())
					same = false;
				for (uint64_t k = 0; same && k < inputs[i]->size(); ++k)
					if (!comp.equal(ref_type(i, k), ref_type(0, k)))
						same = false;
			}
			if (same)
			{
				if (!inputs.empty())
					chromosomes = *inputs[0];
				for (uint64_t i = 0; i < inputs.size(); ++i)
					for (uint64_t k = 0; k < inputs[i]->size(); ++k)
						chromosomesmap[i].push_back(k);
				topological = true;
				return;
			}

			// The set keeps the first of several equal references, so the one with the lowest
			// input number, then the lowest index, represents them all.
			std::set<ref_type, ChromosomeIndexComparator> S(comp);
			for (uint64_t i = 0; i < inputs.size(); ++i)
				for (uint64_t k = 0; k < inputs[i]->size(); ++k)
					S.insert(ref_type(i, k));
			std::vector<ref_type> const candidates(S.begin(), S.end());
			// a reference's node is the position of its equal in the sorted candidates: a
			// binary search (walking the set from its start would make the merge quadratic)
			auto nodeOf = [&](ref_type const & r) -> uint64_t
			{
				// by reference: the comparator holds the extra fields of every reference
				return std::lower_bound(candidates.begin(), candidates.end(), r, std::cref(comp)) - candidates.begin();
			};
			std::vector<std::vector<uint64_t> > nodes(inputs.size());
			for (uint64_t i = 0; i < inputs.size(); ++i)
				for (uint64_t k = 0; k < inputs[i]->size(); ++k)
					nodes[i].push_back(nodeOf(ref_type(i, k)));

			uint64_t const n = candidates.size();
			std::vector<std::set<uint64_t> > out(n);
			std::vector<uint64_t> indeg(n, 0);
			uint64_t edges = 0;
			// The set drops repeated edges, so indeg counts distinct predecessors. The lists a,b
			// and a,b,c give two edges, a to b and b to c, not three.
			for (uint64_t i = 0; i < inputs.size(); ++i)
				for (uint64_t k = 1; k < nodes[i].size(); ++k)
					if (out[nodes[i][k - 1]].insert(nodes[i][k]).second)
					{
						indeg[nodes[i][k]] += 1;
						edges += 1;
					}

			std::vector<uint64_t> stack, order;
			for (uint64_t v = 0; v < n; ++v)
				if (!indeg[v])
					stack.push_back(v);
			while (!stack.empty())
			{
				uint64_t const v = stack.back();
				stack.pop_back();
				order.push_back(v);
				for (uint64_t const w : out[v])
				{
					edges -= 1;
					if (!--indeg[w])
						stack.push_back(w);
				}
				out[v].clear();
			}
			// Edges are left over only when a cycle kept some node from being emitted. The lists
			// a,b and b,a give both nodes indegree 1, so the stack starts empty, 2 edges remain
			// and the sorted order is used.
			topological = (edges == 0);
			if (!topological)
			{
				order.clear();
				for (uint64_t v = 0; v < n; ++v)
					order.push_back(v);
			}

			std::vector<uint64_t> position(n);
			std::unordered_set<std::string> used;
			for (uint64_t j = 0; j < order.size(); ++j)
			{
				ref_type const & r = candidates[order[j]];
				Chromosome c = (*inputs[r.first])[r.second];
				// The loop repeats in case the lengthened name is taken as well. For inputs
				// holding only chr1 of length 100 and only chr1 of length 200, the stack yields
				// the longer one first, so the shorter becomes chr1'.
				while (used.count(c.name))
					c.name += '\'';
				used.insert(c.name);
				chromosomes.push_back(c);
				position[order[j]] = j;
			}
			for (uint64_t i = 0; i < inputs.size(); ++i)
				for (uint64_t k = 0; k < nodes[i].size(); ++k)
					chromosomesmap[i].push_back(position[nodes[i][k]]);
		}
	}
}
