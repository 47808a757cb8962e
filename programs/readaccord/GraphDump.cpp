/*
 * Writes the chain graph of a window as Graphviz text, once plainly and once in topological order
 * with dominators, and has the dot program draw each as SVG. Both dumps build their text in memory
 * and pass it to writeAndDraw under a name made from the window and the dump number. A text file
 * that cannot be written ends the run through fail, whereas a failed drawing only leaves a message
 * on standard error. The dumps share dotCounter, so each takes a number of its own.
 */
#include <GraphDump.hpp>
#include <Fail.hpp>

#include <tarvic/graph/IdentityTargetProjector.hpp>
#include <tarvic/graph/TopologicalSorting.hpp>
#include <tarvic/util/FatalAssert.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <iostream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char ** environ;

namespace accord
{
	namespace
	{
		// 42 becomes 000042 and 1234567 keeps all its digits. Negative values go out unpadded,
		// since the zeros would land before the sign.
		std::string zfill(int64_t const v)
		{
			std::ostringstream o;
			if (v < 0) o << v; else o << std::setw(6) << std::setfill('0') << v;
			return o.str();
		}

		// Dump 3 of the window [500, 1500) on reference 0 with prefix dot is named
		// dot_000000_000500_001500_000003.
		std::string baseName(char const * prefix, WindowSpec const & W, uint64_t const c)
		{
			return std::string(prefix) + "_" + zfill(W.refid) + "_" + zfill(W.from) + "_" + zfill(W.to) + "_" + zfill(static_cast<int64_t>(c));
		}

		void writeFile(std::string const & name, std::string const & text)
		{
			// O_NOFOLLOW makes the open fail when the name is a symbolic link; O_TRUNC drops the
			// content of an existing file.
			int const fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
			if (fd < 0)
				fail("[E] cannot open " + name + ": " + std::strerror(errno));
			char const * p = text.data();
			uint64_t n = text.size();
			// write may take fewer bytes than asked, so the loop goes on from where it stopped. A
			// call interrupted by a signal is repeated.
			while (n)
			{
				ssize_t const w = ::write(fd, p, n);
				if (w < 0 && errno == EINTR) continue;
				if (w <= 0) { ::close(fd); fail("[E] cannot write " + name); }
				p += w;
				n -= static_cast<uint64_t>(w);
			}
			// Some file systems report a failed write only at close, so its result counts too.
			if (::close(fd) != 0)
				fail("[E] cannot write " + name);
		}

		// writes base.dot and runs dot on it; true when dot succeeded
		bool writeAndDraw(std::string const & base, std::string const & text)
		{
			std::string const dotName = base + ".dot";
			std::string const svgName = base + ".svg";
			writeFile(dotName, text);

			posix_spawn_file_actions_t fa;
			posix_spawn_file_actions_init(&fa);
			// These opens happen in the child, so dot gets its input and output without a shell
			// and this process keeps its own descriptors.
			posix_spawn_file_actions_addopen(&fa, 0, dotName.c_str(), O_RDONLY | O_NOFOLLOW, 0);
			posix_spawn_file_actions_addopen(&fa, 1, svgName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
			char arg0[] = "dot";
			char arg1[] = "-Tsvg";
			char * argv[] = {arg0, arg1, nullptr};
			pid_t pid;
			int const r = posix_spawnp(&pid, "dot", &fa, nullptr, argv, environ);
			posix_spawn_file_actions_destroy(&fa);
			bool ok = false;
			if (r == 0)
			{
				int status = 0;
				// Besides giving the exit status, the wait reaps the child, so finished dot
				// processes do not pile up from window to window.
				while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
				ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
			}
			if (!ok)
				std::cerr << "[E] failed to run dot -Tsvg <" << dotName << " >" << svgName << std::endl;
			return ok;
		}

		// dominator lists of the ranks of a topologically ordered graph (predecessors by rank)
		std::vector<std::vector<uint64_t>> dominators(std::vector<std::vector<uint64_t>> const & pred)
		{
			std::vector<std::vector<uint64_t>> dom(pred.size());
			if (pred.empty())
				return dom;
			dom[0] = {0};
			for (uint64_t r = 1; r < pred.size(); ++r)
			{
				if (pred[r].empty()) { dom[r] = {r}; continue; }
				// Predecessors have lower ranks, so their lists are complete. What they all share
				// also dominates r: with edges 0-1, 0-2, 1-3 and 2-3, the lists {0, 1} and {0, 2}
				// meet in {0}, and rank 3 gets {0, 3}. Appending r last keeps each list ascending,
				// as set_intersection requires.
				std::vector<uint64_t> I = dom[pred[r][0]];
				for (uint64_t i = 1; i < pred[r].size(); ++i)
				{
					std::vector<uint64_t> J;
					std::set_intersection(I.begin(), I.end(), dom[pred[r][i]].begin(), dom[pred[r][i]].end(), std::back_inserter(J));
					I.swap(J);
				}
				I.push_back(r);
				dom[r] = I;
			}
			return dom;
		}
	}

	void chainDump(WindowSpec const & W, uint64_t & dotCounter, ChainGraph const & G)
	{
		uint64_t const c = dotCounter++;
		std::ostringstream out;
		out << "digraph dot_" << c << "\n{\n";
		for (BranchLink const & C : G.chains)
			out << "\t\"" << C.from << "\" -> \"" << C.to << "\"[label=\"" << C.linkCount << "," << C.getWeight() << "\"];\n";
		out << "}\n";
		writeAndDraw(baseName("dot", W, c), out.str());
	}

	// The chain graph in topological order from a virtual root 0 (edges to every vertex without an
	// incoming link), each vertex labelled with its immediate dominator.
	void dominatorDump(WindowSpec const & W, uint64_t & dotCounter, ChainGraph const & G)
	{
		uint64_t const c = dotCounter++;
		uint64_t const nv = G.vertices.size() + 1;
		// Successor ids by vertex. Parallel chains put the same target into a list more than once,
		// and the count check at the end relies on that.
		std::map<uint64_t, std::vector<uint64_t>> rooted;
		for (BranchLink const & C : G.chains)
			rooted[G.vertexId(C.from)].push_back(G.vertexId(C.to));
		for (uint64_t v = 1; v < nv; ++v)
			if (!std::binary_search(G.linkEnds.begin(), G.linkEnds.end(), G.vertices[v - 1]))
				rooted[0].push_back(v);
		for (auto & E : rooted)
			std::sort(E.second.begin(), E.second.end());

		std::pair<bool, std::map<uint64_t, uint64_t>> const T =
			tarvic::graph::TopologicalSorting::topologicalSorting(rooted, 0, tarvic::graph::IdentityTargetProjector());
		// Each vertex and the root need a rank, or the at() lookups below would throw.
		bool const sorted = T.first && T.second.size() == nv;
		if (!sorted)
			std::cerr << "[W] topological sorting failed" << std::endl;

		std::ostringstream out;
		out << std::fixed << std::setprecision(1);
		out << "digraph dot_" << c << "\n{\n";
		std::vector<uint64_t> order; // the vertices other than the root, in the order of the edge lines
		if (sorted)
		{
			std::vector<uint64_t> vertexOfRank(nv);
			for (auto const & E : T.second)
				vertexOfRank[E.second] = E.first;
			std::vector<std::vector<uint64_t>> pred(nv);
			for (auto const & E : rooted)
				for (uint64_t x : E.second)
					pred[T.second.at(x)].push_back(T.second.at(E.first));
			for (auto & P : pred)
				std::sort(P.begin(), P.end());
			std::vector<std::vector<uint64_t>> const dom = dominators(pred);
			for (uint64_t r = 1; r < nv; ++r)
			{
				uint64_t const v = vertexOfRank[r];
				// A dominator list ends with the vertex itself, so the entry before it is the
				// immediate dominator: {0, 3} gives 0. A list of one entry falls back to the
				// vertex itself, which the label then leaves out.
				uint64_t const idom = vertexOfRank[dom[r].size() > 1 ? dom[r][dom[r].size() - 2] : r];
				out << v << "[ label=\"" << G.vertices[v - 1] << "(" << v << ")";
				if (idom != v) out << "(" << idom << ")";
				out << "\"];\n";
				order.push_back(v);
			}
		}
		else
			for (uint64_t v = 1; v < nv; ++v) order.push_back(v);

		BranchLinkFromToComparator const fromToLess;
		for (uint64_t u : order)
		{
			auto const it = rooted.find(u);
			if (it == rooted.end())
				continue;
			std::vector<uint64_t> succ = it->second;
			uint64_t const multiplicity = succ.size();
			// One lookup finds all parallel chains to a target, so each target may be visited only
			// once; otherwise two chains to the same vertex would be written four times.
			succ.erase(std::unique(succ.begin(), succ.end()), succ.end());
			uint64_t found = 0;
			for (uint64_t x : succ)
			{
				BranchLink const key(G.vertices[u - 1], G.vertices[x - 1]);
				auto const R = std::equal_range(G.chainsByFromTo.begin(), G.chainsByFromTo.end(), key, fromToLess);
				for (auto jt = R.first; jt != R.second; ++jt, ++found)
					out << u << " -> " << x << "[label=\"" << jt->getWeight() << "," << jt->getFromWeight() << "," << jt->getToWeight() << "\"];\n";
			}
			TARVIC_FATAL_ASSERT(found == multiplicity);
		}
		out << "}\n";
		std::string const base = baseName("topdot", W, c);
		if (writeAndDraw(base, out.str()))
			std::cerr << "[V] produced " << base << std::endl;
	}
}
