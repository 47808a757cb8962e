/*
 * SimpleThreadPoolThreadIdNode: a node of the thread register tree: an entry and its two
 * children (null when absent). Nodes live in the tree's node array.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADPOOLTHREADIDNODE_HPP
#define TARVIC_PARALLEL_SIMPLETHREADPOOLTHREADIDNODE_HPP

#include <tarvic/parallel/SimpleThreadPoolThreadId.hpp>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadPoolThreadIdNode
		{
			SimpleThreadPoolThreadId entry;
			SimpleThreadPoolThreadIdNode * left;
			SimpleThreadPoolThreadIdNode * right;

			SimpleThreadPoolThreadIdNode() : entry(), left(nullptr), right(nullptr) {}
		};
	}
}
#endif
