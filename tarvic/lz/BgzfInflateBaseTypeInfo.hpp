/*
 * BgzfInflateBaseTypeInfo: free-list type information for shared BGZF block decoders: the empty
 * pointer is the null element; deallocate drops a reference.
 */
#ifndef TARVIC_LZ_BGZFINFLATEBASETYPEINFO_HPP
#define TARVIC_LZ_BGZFINFLATEBASETYPEINFO_HPP

#include <tarvic/lz/BgzfInflateBase.hpp>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateBaseTypeInfo
		{
			typedef std::shared_ptr<BgzfInflateBase> pointer_type;

			static pointer_type getNullPointer() { return pointer_type(); }
			static void deallocate(pointer_type p) { p.reset(); }
		};
	}
}
#endif
