/*
 * Graph dumps of a window, for inspection with Graphviz.
 *
 * Each window with chains leaves two DOT files in the current directory, named
 * <prefix>_<refid>_<from>_<to>_<counter> (numbers zero-filled to six digits, wider ones in full):
 * the chain dump ("dot" prefix: one edge per chain with its link count and mean count) and the
 * dominator dump ("topdot" prefix: the chain graph in topological order from a virtual root, each
 * vertex labelled with its immediate dominator, each edge with the chain's three weights). Each
 * dump takes the counter's value and advances it.
 *
 * The files are opened without following a symbolic link and truncated; a file that cannot be
 * written ends the run. Each is then drawn to <base>.svg by "dot -Tsvg", started without a shell
 * (the file names go to it as its standard input and output, not through a command line), and
 * waited for. A dot that fails or is missing gives "[E] failed to run dot -Tsvg <base.dot
 * >base.svg" and the run goes on; a drawn dominator dump gives "[V] produced <base>".
 */
#ifndef READACCORD_GRAPHDUMP_HPP
#define READACCORD_GRAPHDUMP_HPP

#include <Graph.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace accord
{
	// the chain graph of one window, as the extraction and the dumps see it
	struct ChainGraph
	{
		std::vector<BranchLink> chains;         // sorted by BranchLink::operator<
		std::vector<BranchLink> chainsByFromTo; // the same, by start, then end
		std::vector<BranchPoint> vertices;      // every chain end point, sorted, unique; id = index + 1
		std::vector<BranchPoint> linkEnds;      // every point with an incoming link, sorted, unique

		uint64_t vertexId(BranchPoint const & p) const
		{
			return static_cast<uint64_t>(std::lower_bound(vertices.begin(), vertices.end(), p) - vertices.begin()) + 1;
		}
	};

	void chainDump(WindowSpec const & W, uint64_t & dotCounter, ChainGraph const & G);
	void dominatorDump(WindowSpec const & W, uint64_t & dotCounter, ChainGraph const & G);
}
#endif
