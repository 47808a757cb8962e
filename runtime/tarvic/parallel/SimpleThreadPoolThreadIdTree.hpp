/*
 * SimpleThreadPoolThreadIdTree: the register of pool threads, a balanced binary search tree
 * over thread ids rebuilt from a sorted array on every change.
 *
 * build(A, n): A must be strictly increasing by thread id (a fatal assertion otherwise).
 * enumerate(): every entry in increasing order. add(first, last): merges a range sorted by
 * thread id into the tree; an id already present is a fatal assertion. remove(first, last):
 * drops the entries whose ids are in the range. addGlobal/removeGlobal do the same on the
 * process-wide tree under its mutex. Nothing in the suite looks threads up in the tree.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADPOOLTHREADIDTREE_HPP
#define TARVIC_PARALLEL_SIMPLETHREADPOOLTHREADIDTREE_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/parallel/SimpleThreadPoolThreadIdNode.hpp>
#include <tarvic/parallel/StdMutex.hpp>
#include <vector>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadPoolThreadIdTree
		{
			tarvic::autoarray::AutoArray<SimpleThreadPoolThreadIdNode> nodes;
			SimpleThreadPoolThreadIdNode * root;

			static SimpleThreadPoolThreadIdTree globalTree;
			static StdMutex globalTreeLock;

			SimpleThreadPoolThreadIdTree() : nodes(), root(nullptr) {}
			SimpleThreadPoolThreadIdTree(SimpleThreadPoolThreadIdTree const &) = delete;
			SimpleThreadPoolThreadIdTree & operator=(SimpleThreadPoolThreadIdTree const &) = delete;

			void build(SimpleThreadPoolThreadId const * A, uint64_t const n);
			std::vector<SimpleThreadPoolThreadId> enumerate() const;
			void add(SimpleThreadPoolThreadId const * first, SimpleThreadPoolThreadId const * last);
			void remove(SimpleThreadPoolThreadId const * first, SimpleThreadPoolThreadId const * last);

			static void addGlobal(SimpleThreadPoolThreadId const * first, SimpleThreadPoolThreadId const * last);
			static void removeGlobal(SimpleThreadPoolThreadId const * first, SimpleThreadPoolThreadId const * last);
		};
	}
}
#endif
