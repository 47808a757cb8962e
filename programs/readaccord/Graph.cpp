/*
 * Builds the k-mer graph of one window and reads one consensus out of each connected component.
 * handleConsensus takes a fresh WindowGraph through collectLinks, buildChains and extractParts in
 * that order, since each works on what the one before left in the scratch arrays or in G. The
 * counters in WindowGraph tell how much of those arrays belongs to this window; entries beyond
 * them are left over from earlier windows. The two dumps only read the finished chain graph.
 */
#include <Graph.hpp>
#include <GraphDump.hpp>

#include <tarvic/util/FatalAssert.hpp>

#include <algorithm>
#include <limits>
#include <set>

namespace accord
{
	std::ostream & operator<<(std::ostream & out, BranchPoint const & p) { return out << "(" << p.ref << ")"; }

	std::ostream & operator<<(std::ostream & out, KmerLink const & L)
	{
		return out << "KmerLink(" << printKmer(L.fromCode, L.k) << "(" << L.fromRef << "," << L.fromFreq << ")->"
			<< printKmer(L.toCode, L.k) << "(" << L.toRef << "," << L.linkFreq << "))";
	}

	std::ostream & operator<<(std::ostream & out, BranchLink const & L)
	{
		return out << "BranchLink(" << L.from << "," << L.to << "," << L.weightSum << "," << L.linkCount << "," << L.getWeight() << ")";
	}

	namespace
	{
		// V must be sorted in BranchPoint order, as the search is binary.
		bool has(std::vector<BranchPoint> const & V, BranchPoint const & p) { return std::binary_search(V.begin(), V.end(), p); }

		void sortUnique(std::vector<BranchPoint> & V)
		{
			std::sort(V.begin(), V.end());
			V.erase(std::unique(V.begin(), V.end()), V.end());
		}

		struct WindowGraph
		{
			WindowSpec const & W;
			GraphScratch & S;
			// Fill levels of S.links, S.readIds and S.chainLinks. They start at 0 for each window,
			// so pushes overwrite the entries of the window before.
			uint64_t numLinks = 0;
			uint64_t numReadIds = 0;
			uint64_t numChainLinks = 0;
			ChainGraph G;

			WindowGraph(WindowSpec const & rW, GraphScratch & rS) : W(rW), S(rS) {}

			void collectLinks(KmerMap const & KM);
			void addLinksFrom(KmerMap const & KM, KmerInfo const & info, KmerPos const * a, KmerPos const * e);
			void buildChains();
			std::vector<ConsensusPart> extractParts() const;
		};

		// every link whose first k-mer starts in the window and whose second starts before its end
		void WindowGraph::collectLinks(KmerMap const & KM)
		{
			std::vector<std::pair<uint64_t, KmerInfo const *>> byCode;
			byCode.reserve(KM.size());
			for (auto const & E : KM)
				byCode.emplace_back(E.first, E.second.get());
			// Walking the k-mers by ascending code makes the order of the links independent of how
			// the map iterates.
			std::sort(byCode.begin(), byCode.end());
			for (auto const & E : byCode)
			{
				KmerInfo const & info = *E.second;
				uint64_t const nf = info.countFreq(S.freqs, 0);
				for (uint64_t f = 0; f < nf; ++f)
				{
					TARVIC_FATAL_ASSERT(S.freqs[f].k == W.k && S.freqs[f].kcode == E.first);
					uint64_t const nm = info.getRefMatches(S.occA, S.freqs[f].pos, 0);
					if (!nm)
						continue;
					TARVIC_FATAL_ASSERT(KmerPos::isSameRefPos(S.occA.begin(), S.occA.begin() + nm));
					addLinksFrom(KM, info, S.occA.begin(), S.occA.begin() + nm);
				}
			}
		}

		// links from the occurrences [a, e) (one coordinate) to each following k-mer
		void WindowGraph::addLinksFrom(KmerMap const & KM, KmerInfo const & info, KmerPos const * a, KmerPos const * e)
		{
			KmerCoordinate const A = a->ref;
			uint64_t const nm = e - a;
			for (uint64_t b = 0; b < 4; ++b)
			{
				uint64_t const next = info.getNextKmer(b);
				auto const it = KM.find(next);
				if (it == KM.end())
					continue;
				// The matches go to occB because a and e point into occA, which has to stay intact
				// for all four bases.
				uint64_t const nr = KmerInfo::mergeReadPos(a, e, *it->second, S.occB, 1, 0);
				KmerPos * const R = S.occB.begin();
				// Brings occurrences with the same coordinate next to each other; the loop below
				// takes each run of equal ref as one link.
				std::stable_sort(R, R + nr, KmerPosKillHeapComparator());
				for (uint64_t i = 0; i < nr;)
				{
					uint64_t j = i + 1;
					while (j < nr && R[j].ref == R[i].ref) ++j;
					KmerCoordinate const B = R[i].ref;
					if (A.refStart.first >= W.from && B.refStart.first < W.to)
					{
						// The ids are pushed before the frequency test, so a run that fails it
						// still takes up a stretch of readIds. A kept link owns [low, numReadIds).
						uint64_t const low = numReadIds;
						for (uint64_t l = i; l < j; ++l)
							S.readIds.push(numReadIds, R[l].readid);
						if (j - i >= W.minFreq)
							S.links.push(numLinks, KmerLink(W.k, info.kcode, next, A, B, nm, j - i, low, numReadIds));
					}
					i = j;
				}
			}
		}

		void WindowGraph::buildChains()
		{
			KmerLink * const L = S.links.begin();
			KmerLink * const Le = L + numLinks;
			KmerLinkFromPosComparator const linkLess;
			// The equal_range lookup in the chain walk needs this order.
			std::stable_sort(L, Le, linkLess);
			std::vector<BranchPoint> starts, ends;
			for (KmerLink const * p = L; p != Le; ++p) { starts.push_back(p->getFrom()); ends.push_back(p->getTo()); }
			std::sort(starts.begin(), starts.end());
			std::sort(ends.begin(), ends.end());
			// A point found twice in starts has several outgoing links, and one found twice in
			// ends has several incoming links; either makes it a branch. This must be read off
			// before sortUnique drops the duplicates.
			std::vector<BranchPoint> branch;
			for (uint64_t i = 0; i + 1 < starts.size(); ++i) if (starts[i] == starts[i + 1]) branch.push_back(starts[i]);
			for (uint64_t i = 0; i + 1 < ends.size(); ++i) if (ends[i] == ends[i + 1]) branch.push_back(ends[i]);
			sortUnique(branch);
			sortUnique(starts);
			sortUnique(ends);
			G.linkEnds = ends;

			for (KmerLink const * p = L; p != Le; ++p)
			{
				// A chain begins where its first point is a branch or has no incoming link. Any
				// other link lies inside a chain and is picked up by the walk from that chain's
				// start.
				if (!(has(branch, p->getFrom()) || !has(ends, p->getFrom())))
					continue;
				BranchLink C(p->getFrom());
				C.linkLow = numChainLinks;
				// With fromFreq 5 and two links of linkFreq 4 and 3, weightSum is 12 over three
				// points (weight 4), fromWeightSum is 5 + 4 = 9 (4.5 per link) and toWeightSum is
				// 4 + 3 = 7 (3.5 per link).
				C.weightSum = C.fromWeightSum = p->fromFreq;
				for (KmerLink const * cur = p;;)
				{
					S.chainLinks.push(numChainLinks, *cur);
					C.linkCount += 1;
					C.weightSum += cur->linkFreq;
					C.toWeightSum += cur->linkFreq;
					BranchPoint const t = cur->getTo();
					if (has(branch, t) || !has(starts, t))
					{
						C.to = t;
						break;
					}
					C.fromWeightSum += cur->linkFreq;
					KmerLink key;
					key.fromCode = t.kcode;
					key.fromRef = t.ref;
					// t has an outgoing link and is no branch, so exactly one link starts there.
					// The comparator looks at the from fields only, so the rest of key can stay
					// unset.
					auto const R = std::equal_range(L, Le, key, linkLess);
					TARVIC_FATAL_ASSERT(R.second - R.first == 1);
					cur = R.first;
				}
				C.linkHigh = numChainLinks;
				G.chains.push_back(C);
			}
			std::stable_sort(G.chains.begin(), G.chains.end());
			// A second copy ordered by both ends, in which dominatorDump looks up the chains
			// between two vertices. The stable sort keeps parallel chains in ascending weight.
			G.chainsByFromTo = G.chains;
			std::stable_sort(G.chainsByFromTo.begin(), G.chainsByFromTo.end(), BranchLinkFromToComparator());
			for (BranchLink const & C : G.chains) { G.vertices.push_back(C.from); G.vertices.push_back(C.to); }
			sortUnique(G.vertices);
		}

		// one consensus per connected component of the chain graph
		std::vector<ConsensusPart> WindowGraph::extractParts() const
		{
			std::vector<BranchLink> const & chains = G.chains;
			// Vertex ids start at 1, as 0 is the virtual root in dominatorDump; slot 0 stays
			// unused here.
			uint64_t const nv = G.vertices.size() + 1;
			std::vector<std::vector<uint64_t>> out(nv), in(nv), adj(nv); // chain indices; vertex ids
			for (uint64_t i = 0; i < chains.size(); ++i)
			{
				uint64_t const f = G.vertexId(chains[i].from), t = G.vertexId(chains[i].to);
				out[f].push_back(i);
				in[t].push_back(i);
				adj[f].push_back(t);
				adj[t].push_back(f);
			}
			uint64_t const none = std::numeric_limits<uint64_t>::max();
			// The comparison is strict, so among equal weights the first candidate wins. An empty
			// list gives none, which ends the extension.
			auto heaviest = [&chains, none](std::vector<uint64_t> const & cand) {
				uint64_t b = none;
				double w = std::numeric_limits<double>::lowest();
				for (uint64_t ci : cand)
					if (chains[ci].getWeight() > w) { w = chains[ci].getWeight(); b = ci; }
				return b;
			};

			std::vector<ConsensusPart> parts;
			std::vector<bool> seen(nv, false);
			for (uint64_t s = 1; s < nv; ++s)
			{
				if (seen[s]) continue;
				std::vector<uint64_t> comp{s};
				seen[s] = true;
				// comp grows while it is walked. adj holds both directions of each chain, so the
				// whole component is found from any of its vertices.
				for (uint64_t i = 0; i < comp.size(); ++i)
					for (uint64_t x : adj[comp[i]])
						if (!seen[x]) { seen[x] = true; comp.push_back(x); }
				// Ties for the seed then go to the lowest vertex id instead of the order of
				// discovery.
				std::sort(comp.begin(), comp.end());

				uint64_t best = 0, seed = none;
				for (uint64_t v : comp)
					for (uint64_t ci : out[v])
						for (uint64_t l = chains[ci].linkLow; l < chains[ci].linkHigh; ++l)
						{
							if (S.chainLinks[l].fromFreq > best) { best = S.chainLinks[l].fromFreq; seed = ci; }
							if (S.chainLinks[l].linkFreq > best) { best = S.chainLinks[l].linkFreq; seed = ci; }
						}
				TARVIC_FATAL_ASSERT(seed != none);

				std::set<BranchPoint> onPath{chains[seed].from, chains[seed].to};
				std::vector<uint64_t> path{seed};
				// backward along the heaviest incoming chains, then forward along the outgoing
				// ones, until none is left or the best would return to a point on the path
				auto extend = [&](bool const backward) {
					for (uint64_t cur = seed;;)
					{
						uint64_t const b = backward ? heaviest(in[G.vertexId(chains[cur].from)]) : heaviest(out[G.vertexId(chains[cur].to)]);
						if (b == none)
							break;
						BranchPoint const & next = backward ? chains[b].from : chains[b].to;
						if (onPath.count(next))
							break;
						onPath.insert(next);
						path.push_back(b);
						cur = b;
					}
				};
				extend(true);
				// The backward pass leaves the path as seed, p1, p2. Reversed it reads p2, p1,
				// seed, so the forward pass, which starts from the seed again, can simply append.
				std::reverse(path.begin(), path.end());
				extend(false);

				ConsensusPart P;
				// The first k-mer is spelled out and each link adds the last base of its target,
				// held in the low two bits of the code: with k = 3, ACG and links to CGT and GTA
				// give ACGTA.
				P.consensus = printKmer(S.chainLinks[chains[path.front()].linkLow].fromCode, W.k);
				for (uint64_t ci : path)
					for (uint64_t l = chains[ci].linkLow; l < chains[ci].linkHigh; ++l)
						P.consensus.push_back("ACGT"[S.chainLinks[l].toCode & 3]);
				P.from = static_cast<uint64_t>(chains[path.front()].from.ref.refStart.first);
				P.to = static_cast<uint64_t>(chains[path.back()].to.ref.refEnd.first);
				parts.push_back(std::move(P));
			}
			return parts;
		}
	}

	std::vector<ConsensusPart> handleConsensus(WindowSpec const & W, uint64_t & dotCounter, GraphScratch & scratch,
		EndHeap const & endHeap, KmerMap const & KM, std::string const & refSeq)
	{
		if (endHeap.empty() || static_cast<int64_t>(endHeap.top().first) > W.to)
			return std::vector<ConsensusPart>();
		WindowGraph WG(W, scratch);
		WG.collectLinks(KM);
		WG.buildChains();
		bool const dumps = !WG.G.chains.empty();
		if (dumps)
			chainDump(W, dotCounter, WG.G);
		std::vector<ConsensusPart> parts = WG.extractParts();
		if (dumps)
			dominatorDump(W, dotCounter, WG.G);
		// Components are separate in the graph but may cover the same stretch of the reference;
		// merging makes the parts disjoint.
		parts = ConsensusMerge::merge(parts, refSeq);
		std::stable_sort(parts.begin(), parts.end());
		return parts;
	}
}
