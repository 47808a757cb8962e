/*
 * InputStreamObjectTypeInfo: free-list type information for shared InputStreamObjects: the empty
 * pointer is the null element; deallocate drops a reference.
 */
#ifndef TARVIC_AIO_INPUTSTREAMOBJECTTYPEINFO_HPP
#define TARVIC_AIO_INPUTSTREAMOBJECTTYPEINFO_HPP

#include <tarvic/aio/InputStreamObject.hpp>

namespace tarvic
{
	namespace aio
	{
		struct InputStreamObjectTypeInfo
		{
			typedef InputStreamObject::shared_ptr_type pointer_type;

			static pointer_type getNullPointer() { return pointer_type(); }
			static void deallocate(pointer_type p) { p.reset(); }
		};
	}
}
#endif
