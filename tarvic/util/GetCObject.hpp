/*
 * GetCObject: a byte source reading through a pointer to unsigned bytes.
 *
 * get() returns the next byte as 0 to 255 and advances. There is no end test: the caller knows
 * how many bytes the range holds.
 */
#ifndef TARVIC_UTIL_GETCOBJECT_HPP
#define TARVIC_UTIL_GETCOBJECT_HPP

#include <cstdint>

namespace tarvic
{
	namespace util
	{
		template<typename _iterator = uint8_t const *>
		struct GetCObject
		{
			typedef _iterator iterator;

			iterator p;

			GetCObject(iterator rp) : p(rp) {}

			int get() { return static_cast<uint8_t>(*(p++)); }
		};
	}
}
#endif
