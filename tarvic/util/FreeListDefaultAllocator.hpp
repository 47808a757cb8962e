/*
 * FreeListDefaultAllocator: makes the objects of a free list with new T (owned by the list).
 */
#ifndef TARVIC_UTIL_FREELISTDEFAULTALLOCATOR_HPP
#define TARVIC_UTIL_FREELISTDEFAULTALLOCATOR_HPP

namespace tarvic
{
	namespace util
	{
		template<typename T>
		struct FreeListDefaultAllocator
		{
			T * operator()() const { return new T; }
		};
	}
}
#endif
