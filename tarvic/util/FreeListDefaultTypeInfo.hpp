/*
 * FreeListDefaultTypeInfo: plain-pointer elements of a free list. The null element is a null
 * pointer; deallocate deletes a non-null object (through its virtual destructor, if any).
 */
#ifndef TARVIC_UTIL_FREELISTDEFAULTTYPEINFO_HPP
#define TARVIC_UTIL_FREELISTDEFAULTTYPEINFO_HPP

namespace tarvic
{
	namespace util
	{
		template<typename T>
		struct FreeListDefaultTypeInfo
		{
			typedef T * pointer_type;

			static pointer_type getNullPointer() { return nullptr; }

			static void deallocate(pointer_type p)
			{
				delete p;
			}
		};
	}
}
#endif
