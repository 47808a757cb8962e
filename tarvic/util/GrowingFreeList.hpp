/*
 * GrowingFreeList: a pool of expensive objects that doubles (1, 2, 4, ...) whenever get()
 * finds no free object.
 *
 * get(): a free object, making new ones with the allocator when none is free; when making one
 *   fails, the new objects are released and the failure rethrown (the pool is unchanged).
 * put(x): returns an object; a put beyond the pool's slots throws AutoArray's at() message.
 * The destructor releases every object ever made, taken or not. The free count is atomic, but
 * get and put must be serialised by the caller (see the locked wrapper).
 * Template arguments as for FreeList: object type, allocator, type information.
 */
#ifndef TARVIC_UTIL_GROWINGFREELIST_HPP
#define TARVIC_UTIL_GROWINGFREELIST_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/util/FreeListDefaultAllocator.hpp>
#include <tarvic/util/FreeListDefaultTypeInfo.hpp>

#include <algorithm>
#include <atomic>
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
		struct GrowingFreeList
		{
			typedef _element_type element_type;
			typedef _allocator_type allocator_type;
			typedef _type_info_type type_info_type;
			typedef typename type_info_type::pointer_type pointer_type;
			typedef tarvic::autoarray::AutoArray<pointer_type> array_type;

			private:
			array_type alloclist;
			array_type freelist;
			std::atomic<uint64_t> freelistfill;
			allocator_type allocator;

			void grow()
			{
				TARVIC_FATAL_ASSERT(alloclist.size() == freelist.size());
				uint64_t const oldsize = alloclist.size();
				uint64_t const newsize = std::max<uint64_t>(1, 2 * oldsize);

				array_type nalloc(newsize, false);
				array_type nfree(newsize, false);
				for (uint64_t i = 0; i < newsize; ++i)
				{
					nalloc[i] = (i < oldsize) ? alloclist[i] : type_info_type::getNullPointer();
					nfree[i] = (i < oldsize) ? freelist[i] : type_info_type::getNullPointer();
				}

				uint64_t i = oldsize;
				try
				{
					for (; i < newsize; ++i)
						nalloc[i] = allocator();
				}
				catch (...)
				{
					for (uint64_t j = oldsize; j < i; ++j)
						type_info_type::deallocate(nalloc[j]);
					throw;
				}

				uint64_t fill = freelistfill.load();
				for (uint64_t j = oldsize; j < newsize; ++j)
					nfree[fill++] = nalloc[j];
				freelistfill.store(fill);

				alloclist.swap(nalloc);
				freelist.swap(nfree);
			}

			public:
			explicit GrowingFreeList(allocator_type const & rallocator = allocator_type())
			: alloclist(), freelist(), freelistfill(0), allocator(rallocator)
			{
			}

			GrowingFreeList(GrowingFreeList const &) = delete;
			GrowingFreeList & operator=(GrowingFreeList const &) = delete;

			virtual ~GrowingFreeList()
			{
				for (uint64_t i = 0; i < alloclist.size(); ++i)
				{
					type_info_type::deallocate(alloclist[i]);
					alloclist[i] = type_info_type::getNullPointer();
				}
				array_type().swap(alloclist);
				array_type().swap(freelist);
				freelistfill.store(0);
			}

			// The number of objects made so far, and how many of them are free.
			uint64_t capacity() const { return alloclist.size(); }
			uint64_t freeCount() const { return freelistfill.load(); }

			pointer_type get()
			{
				if (freelistfill.load() == 0)
					grow();
				uint64_t const i = --freelistfill;
				return freelist[i];
			}

			void put(pointer_type const & p)
			{
				uint64_t const i = freelistfill.load();
				freelist.at(i) = p;
				freelistfill.store(i + 1);
			}
		};
	}
}
#endif
