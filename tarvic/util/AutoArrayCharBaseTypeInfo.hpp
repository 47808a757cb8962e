/*
 * AutoArrayCharBaseTypeInfo: shared char-buffer elements of a free list. The null element is
 * an empty shared pointer; deallocate drops the given reference.
 */
#ifndef TARVIC_UTIL_AUTOARRAYCHARBASETYPEINFO_HPP
#define TARVIC_UTIL_AUTOARRAYCHARBASETYPEINFO_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <memory>

namespace tarvic
{
	namespace util
	{
		struct AutoArrayCharBaseTypeInfo
		{
			typedef tarvic::autoarray::AutoArray<char> array_type;
			typedef std::shared_ptr<array_type> pointer_type;

			static pointer_type getNullPointer() { return pointer_type(); }

			static void deallocate(pointer_type & p) { p.reset(); }
		};
	}
}
#endif
