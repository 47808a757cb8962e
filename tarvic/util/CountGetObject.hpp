/*
 * CountGetObject: a byte source over a pointer that remembers the size of its last operation.
 *
 * get() returns the next byte (0 to 255) and sets the count to 1; read(data, n) copies n bytes
 * and sets the count to n; gcount() returns the count of the last call only.
 */
#ifndef TARVIC_UTIL_COUNTGETOBJECT_HPP
#define TARVIC_UTIL_COUNTGETOBJECT_HPP

#include <cstdint>
#include <cstring>

namespace tarvic
{
	namespace util
	{
		template<typename _iterator = uint8_t const *>
		struct CountGetObject
		{
			typedef _iterator iterator;

			iterator p;
			uint64_t c;

			CountGetObject(iterator rp) : p(rp), c(0) {}

			int get()
			{
				c = 1;
				return static_cast<uint8_t>(*(p++));
			}

			void read(char * data, uint64_t const n)
			{
				std::memcpy(data, &*p, n);
				p += n;
				c = n;
			}

			uint64_t gcount() const { return c; }
		};
	}
}
#endif
