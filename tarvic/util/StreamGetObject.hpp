/*
 * StreamGetObject: a byte source over a pointer to characters; get() returns the next byte as 0
 * to 255 and advances. No end test.
 */
#ifndef TARVIC_UTIL_STREAMGETOBJECT_HPP
#define TARVIC_UTIL_STREAMGETOBJECT_HPP

#include <cstdint>

namespace tarvic
{
	namespace util
	{
		template<typename _iterator = char const *>
		struct StreamGetObject
		{
			typedef _iterator iterator;

			iterator p;

			StreamGetObject(iterator rp) : p(rp) {}

			int get() { return static_cast<uint8_t>(*(p++)); }
		};
	}
}
#endif
