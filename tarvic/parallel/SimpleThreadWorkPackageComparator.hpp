/*
 * SimpleThreadWorkPackageComparator: the order of the pool's package heap. operator()(a, b) is
 * true when a is taken after b. Packages are taken by priority (highest first); between
 * packages of one dispatcher the smaller sub id runs first, then the one enqueued first; between
 * packages of different dispatchers the one enqueued first (smaller package id) runs first, and
 * on equal package ids the smaller dispatcher id.
 *
 * Sub ids are compared only within one dispatcher, so that a dispatcher numbering its packages
 * from a large sub id is not held back behind another one's. Where packages of several
 * dispatchers with different sub ids meet, this pairwise rule is not transitive; the pool's heap
 * (std::priority_queue) only compares pairs while sifting, stays within its bounds for any
 * comparison result, and no client relies on more than the pairwise rules.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADWORKPACKAGECOMPARATOR_HPP
#define TARVIC_PARALLEL_SIMPLETHREADWORKPACKAGECOMPARATOR_HPP

#include <tarvic/parallel/SimpleThreadWorkPackage.hpp>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadWorkPackageComparator
		{
			bool operator()(SimpleThreadWorkPackage const * a, SimpleThreadWorkPackage const * b) const
			{
				if (a->priority != b->priority)
					return a->priority < b->priority;
				if (a->dispatcherid == b->dispatcherid && a->subid != b->subid)
					return a->subid > b->subid;
				if (a->packageid != b->packageid)
					return a->packageid > b->packageid;
				return a->dispatcherid > b->dispatcherid;
			}
		};
	}
}
#endif
