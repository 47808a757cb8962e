/*
 * Keeps thread entries in a binary search tree that is replaced as a whole on a change: the old
 * tree is walked in order into a sorted vector, entries are merged in or filtered out, and a
 * balanced tree is built from the result. All nodes of a tree sit in one array, into which the
 * root and child pointers point. The instance methods take no lock; the global variants hold the
 * mutex around the whole change.
 */
#include <tarvic/parallel/SimpleThreadPoolThreadIdTree.hpp>
#include <tarvic/parallel/ParallelAssert.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <algorithm>

std::atomic<uint64_t> tarvic::parallel::SimpleThreadPoolBase::globalPanicCount(0);
tarvic::parallel::SimpleThreadPoolThreadIdTree tarvic::parallel::SimpleThreadPoolThreadIdTree::globalTree;
tarvic::parallel::StdMutex tarvic::parallel::SimpleThreadPoolThreadIdTree::globalTreeLock;

void tarvic::parallel::SimpleThreadPoolThreadIdTree::build(SimpleThreadPoolThreadId const * A, uint64_t const n)
{
	// Checked before anything is replaced; equal ids fail as well as descending ones.
	for (uint64_t i = 1; i < n; ++i)
		TARVIC_PARALLEL_ASSERT(A[i-1] < A[i], "A[i-1] < A[i]");

	// Each range takes one node for its middle entry, so exactly n are used and the array need not
	// grow, which would invalidate the parent pointers.
	tarvic::autoarray::AutoArray<SimpleThreadPoolThreadIdNode> nnodes(n);
	SimpleThreadPoolThreadIdNode * nroot = nullptr;

	struct Range
	{
		uint64_t left;
		uint64_t right;
		SimpleThreadPoolThreadIdNode * parent;
		bool rightside;
	};
	std::vector<Range> todo;
	// With n = 0 the loop is skipped and the root becomes null.
	if (n)
		todo.push_back(Range{0, n, nullptr, false});
	uint64_t next = 0;

	while (todo.size())
	{
		Range const R = todo.back();
		todo.pop_back();
		// Ranges exclude their right end. For n = 5 the root is entry 2, then [0, 2) gives entry 1
		// and [3, 5) gives entry 4.
		uint64_t const m = R.left + (R.right - R.left) / 2;
		SimpleThreadPoolThreadIdNode * node = &nnodes[next++];
		node->entry = A[m];
		node->left = node->right = nullptr;
		if (!R.parent)
			nroot = node;
		else if (R.rightside)
			R.parent->right = node;
		else
			R.parent->left = node;
		if (m + 1 < R.right)
			todo.push_back(Range{m + 1, R.right, node, true});
		if (R.left < m)
			todo.push_back(Range{R.left, m, node, false});
	}

	// The root and child links address the storage of nnodes, so they stay valid only while that
	// storage lives on in nodes.
	nodes = nnodes;
	root = nroot;
}

// Walks in order without recursion: S holds the nodes whose left side is being visited and whose
// own entry is still to come.
std::vector<tarvic::parallel::SimpleThreadPoolThreadId> tarvic::parallel::SimpleThreadPoolThreadIdTree::enumerate() const
{
	std::vector<SimpleThreadPoolThreadId> V;
	std::vector<SimpleThreadPoolThreadIdNode const *> S;
	SimpleThreadPoolThreadIdNode const * cur = root;
	while (cur || S.size())
	{
		while (cur)
		{
			S.push_back(cur);
			cur = cur->left;
		}
		cur = S.back();
		S.pop_back();
		V.push_back(cur->entry);
		cur = cur->right;
	}
	return V;
}

void tarvic::parallel::SimpleThreadPoolThreadIdTree::add(SimpleThreadPoolThreadId const * first, SimpleThreadPoolThreadId const * last)
{
	std::vector<SimpleThreadPoolThreadId> const E = enumerate();
	std::vector<SimpleThreadPoolThreadId> M(E.size() + (last - first));
	// on equal ids the existing entry comes first; the rebuild then fails its assertion
	std::merge(E.begin(), E.end(), first, last, M.begin());
	build(M.data(), M.size());
}

// Compares ids only, so the range may be unsorted and unknown ids are ignored. Survivors keep
// their order, as build() requires.
void tarvic::parallel::SimpleThreadPoolThreadIdTree::remove(SimpleThreadPoolThreadId const * first, SimpleThreadPoolThreadId const * last)
{
	std::vector<SimpleThreadPoolThreadId> const E = enumerate();
	std::vector<SimpleThreadPoolThreadId> M;
	for (auto const & e : E)
	{
		bool found = false;
		for (SimpleThreadPoolThreadId const * p = first; p != last && !found; ++p)
			found = (p->id == e.id);
		if (!found)
			M.push_back(e);
	}
	build(M.data(), M.size());
}

void tarvic::parallel::SimpleThreadPoolThreadIdTree::addGlobal(SimpleThreadPoolThreadId const * first, SimpleThreadPoolThreadId const * last)
{
	// Held from reading the old entries to storing the new tree; otherwise two threads could start
	// from the same entries and one change would be lost.
	ScopeStdMutex slock(globalTreeLock);
	globalTree.add(first, last);
}

void tarvic::parallel::SimpleThreadPoolThreadIdTree::removeGlobal(SimpleThreadPoolThreadId const * first, SimpleThreadPoolThreadId const * last)
{
	ScopeStdMutex slock(globalTreeLock);
	globalTree.remove(first, last);
}
