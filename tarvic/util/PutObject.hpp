/*
 * PutObject: a byte sink that stores through a write pointer.
 *
 * put(c) stores one byte and advances; write(data, n) copies n bytes and advances. The caller
 * guarantees room. Converting to bool gives true, so code written for streams can test it.
 */
#ifndef TARVIC_UTIL_PUTOBJECT_HPP
#define TARVIC_UTIL_PUTOBJECT_HPP

#include <cstdint>
#include <cstring>

namespace tarvic
{
	namespace util
	{
		template<typename _iterator = uint8_t *>
		struct PutObject
		{
			typedef _iterator iterator;

			iterator p;

			PutObject(iterator rp) : p(rp) {}

			void put(uint8_t const c) { *(p++) = c; }

			void write(char const * data, uint64_t const n)
			{
				std::memcpy(&*p, data, n);
				p += n;
			}

			explicit operator bool() const { return true; }
		};
	}
}
#endif
