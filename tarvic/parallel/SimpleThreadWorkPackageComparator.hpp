/*
 * SimpleThreadWorkPackageComparator: the order of the pool's package heap. operator()(a, b) is
 * true when a is taken after b. Packages are taken by priority (highest first), then sub id,
 * then package id (enqueued first), then dispatcher id (smaller first): a lexicographic, so
 * strict weak, order. Between packages of one dispatcher the smaller sub id runs first; between
 * packages of different dispatchers with equal sub ids the one enqueued first runs first.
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
				if (a->subid != b->subid)
					return a->subid > b->subid;
				if (a->packageid != b->packageid)
					return a->packageid > b->packageid;
				return a->dispatcherid > b->dispatcherid;
			}
		};
	}
}
#endif
