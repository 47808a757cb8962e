/*
 * SimpleThreadWorkPackage: a unit of work for SimpleThreadPool. priority (higher runs first),
 * dispatcherid (which dispatcher runs it), packageid (set by the pool on enque) and subid
 * (order among packages of one dispatcher). getPackageName() names the kind for messages.
 * The pool does not own packages: whoever enqueues one keeps it alive until it was dispatched.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADWORKPACKAGE_HPP
#define TARVIC_PARALLEL_SIMPLETHREADWORKPACKAGE_HPP

#include <cstdint>

namespace tarvic
{
	namespace parallel
	{
		struct SimpleThreadWorkPackage
		{
			uint64_t priority;
			uint64_t dispatcherid;
			uint64_t packageid;
			uint64_t subid;

			SimpleThreadWorkPackage() : priority(0), dispatcherid(0), packageid(0), subid(0) {}
			SimpleThreadWorkPackage(uint64_t const rpriority, uint64_t const rdispatcherid, uint64_t const rpackageid, uint64_t const rsubid = 0)
			: priority(rpriority), dispatcherid(rdispatcherid), packageid(rpackageid), subid(rsubid) {}
			SimpleThreadWorkPackage(SimpleThreadWorkPackage const &) = default;
			SimpleThreadWorkPackage & operator=(SimpleThreadWorkPackage const &) = default;
			virtual ~SimpleThreadWorkPackage() {}

			virtual char const * getPackageName() const = 0;
		};
	}
}
#endif
