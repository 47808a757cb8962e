/*
 * FreeList: a fixed set of expensive objects made up front and recycled.
 *
 * FreeList(n, allocator): makes n objects with the allocator; when one fails, those already
 *   made are released through the type information and the failure is rethrown.
 * get(): takes a free object (the list must not be empty: fatal assertion).
 * put(x) / putAndCount(x): returns an object taken earlier (the free count after the put);
 *   more puts than gets are a fatal assertion.
 * empty(), capacity(). The destructor releases the objects that are free at that time;
 * objects still taken belong to whoever took them. Not synchronised (see the locked wrapper).
 * Template arguments: the object type T, an allocator whose call operator makes a new object,
 * and a type information type offering pointer_type (what get() hands out: T * by default, or
 * e.g. a shared pointer), getNullPointer() and deallocate(p).
 */
#ifndef TARVIC_UTIL_FREELIST_HPP
#define TARVIC_UTIL_FREELIST_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/util/FreeListDefaultAllocator.hpp>
#include <tarvic/util/FreeListDefaultTypeInfo.hpp>

#include <cstdint>

namespace tarvic
{
	namespace util
	{
		template<
			typename _element_type,
			typename _allocator_type = FreeListDefaultAllocator<_element_type>,
			typename _type_info_type = FreeListDefaultTypeInfo<_element_type>
		>
		struct FreeList
		{
			typedef _element_type element_type;
			typedef _allocator_type allocator_type;
			typedef _type_info_type type_info_type;
			typedef typename type_info_type::pointer_type pointer_type;

			private:
			tarvic::autoarray::AutoArray<pointer_type> alloclist;
			uint64_t freelistfill;
			allocator_type allocator;

			void releaseAll()
			{
				for (uint64_t i = 0; i < alloclist.size(); ++i)
				{
					type_info_type::deallocate(alloclist[i]);
					alloclist[i] = type_info_type::getNullPointer();
				}
			}

			public:
			FreeList(uint64_t const n, allocator_type const & rallocator = allocator_type())
			: alloclist(n), freelistfill(n), allocator(rallocator)
			{
				for (uint64_t i = 0; i < n; ++i)
					alloclist[i] = type_info_type::getNullPointer();
				try
				{
					for (uint64_t i = 0; i < n; ++i)
						alloclist[i] = allocator();
				}
				catch (...)
				{
					releaseAll();
					throw;
				}
			}

			FreeList(FreeList const &) = delete;
			FreeList & operator=(FreeList const &) = delete;

			virtual ~FreeList() { releaseAll(); }

			bool empty() const { return freelistfill == 0; }
			uint64_t capacity() const { return alloclist.size(); }
			uint64_t freeCount() const { return freelistfill; }

			pointer_type get()
			{
				TARVIC_FATAL_ASSERT(freelistfill > 0);
				pointer_type p = alloclist[--freelistfill];
				alloclist[freelistfill] = type_info_type::getNullPointer();
				return p;
			}

			void put(pointer_type const & p)
			{
				TARVIC_FATAL_ASSERT(freelistfill < alloclist.size());
				alloclist[freelistfill++] = p;
			}

			uint64_t putAndCount(pointer_type const & p)
			{
				put(p);
				return freelistfill;
			}
		};
	}
}
#endif
