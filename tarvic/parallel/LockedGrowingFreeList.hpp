/*
 * LockedGrowingFreeList: a growing free list (tarvic::util::GrowingFreeList: get() makes more
 * objects when none is free) that any number of threads may use at once. get() returns a free
 * object, growing the list when needed; put(v) returns an object taken before.
 */
#ifndef TARVIC_PARALLEL_LOCKEDGROWINGFREELIST_HPP
#define TARVIC_PARALLEL_LOCKEDGROWINGFREELIST_HPP

#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <tarvic/util/FreeListDefaultAllocator.hpp>
#include <tarvic/util/FreeListDefaultTypeInfo.hpp>
#include <tarvic/util/GrowingFreeList.hpp>

namespace tarvic
{
	namespace parallel
	{
		template<typename T, typename Allocator = tarvic::util::FreeListDefaultAllocator<T>, typename TypeInfo = tarvic::util::FreeListDefaultTypeInfo<T>>
		struct LockedGrowingFreeList
		{
			typedef tarvic::util::GrowingFreeList<T, Allocator, TypeInfo> list_type;
			typedef typename list_type::pointer_type pointer_type;

			list_type list;
			StdSpinLock lock;

			LockedGrowingFreeList(Allocator const & allocator = Allocator()) : list(allocator), lock() {}
			virtual ~LockedGrowingFreeList() {}

			pointer_type get()
			{
				ScopeStdSpinLock slock(lock);
				return list.get();
			}

			void put(pointer_type const & v)
			{
				ScopeStdSpinLock slock(lock);
				list.put(v);
			}
		};
	}
}
#endif
