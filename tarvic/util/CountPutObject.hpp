/*
 * CountPutObject: a byte sink that stores nothing and only counts the bytes given to it.
 */
#ifndef TARVIC_UTIL_COUNTPUTOBJECT_HPP
#define TARVIC_UTIL_COUNTPUTOBJECT_HPP

#include <cstdint>

namespace tarvic
{
	namespace util
	{
		struct CountPutObject
		{
			uint64_t c;

			CountPutObject() : c(0) {}

			void put(uint8_t const) { ++c; }
			void write(char const *, uint64_t const n) { c += n; }

			explicit operator bool() const { return true; }
		};
	}
}
#endif
