/*
 * LockedFreeList: a fixed-size free list (tarvic::util::FreeList: capacity objects made by the
 * allocator at construction) that any number of threads may use at once. T is the object type;
 * the list hands out TypeInfo::pointer_type (a plain or shared pointer).
 *
 * getIf(): a free object, or TypeInfo::getNullPointer() when none is free (never blocks, never
 * grows). put(v): returns an object taken before. putAndCount(v): put, then the number of free
 * objects. capacity(): the number of objects made at construction.
 */
#ifndef TARVIC_PARALLEL_LOCKEDFREELIST_HPP
#define TARVIC_PARALLEL_LOCKEDFREELIST_HPP

#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <tarvic/util/FreeList.hpp>
#include <cstdint>

namespace tarvic
{
	namespace parallel
	{
		template<typename T, typename Allocator, typename TypeInfo>
		struct LockedFreeList : public tarvic::util::FreeList<T, Allocator, TypeInfo>
		{
			typedef tarvic::util::FreeList<T, Allocator, TypeInfo> base_type;
			typedef typename base_type::pointer_type pointer_type;

			StdSpinLock lock;

			LockedFreeList(uint64_t const n, Allocator const & allocator = Allocator()) : base_type(n, allocator), lock() {}
			virtual ~LockedFreeList() {}

			pointer_type getIf()
			{
				ScopeStdSpinLock slock(lock);
				if (base_type::empty())
					return TypeInfo::getNullPointer();
				return base_type::get();
			}

			void put(pointer_type const & v)
			{
				ScopeStdSpinLock slock(lock);
				base_type::put(v);
			}

			uint64_t putAndCount(pointer_type const & v)
			{
				ScopeStdSpinLock slock(lock);
				return base_type::putAndCount(v);
			}

			uint64_t capacity() const
			{
				return base_type::capacity();
			}
		};
	}
}
#endif
