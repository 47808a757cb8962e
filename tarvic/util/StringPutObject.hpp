/*
 * StringPutObject: a byte sink that appends to a string. A record serialised into it first can
 * go to a std::ostream with one write, instead of one put (and one sentry) per byte.
 */
#ifndef TARVIC_UTIL_STRINGPUTOBJECT_HPP
#define TARVIC_UTIL_STRINGPUTOBJECT_HPP

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace util
	{
		struct StringPutObject
		{
			std::string data;

			void put(uint8_t const c) { data.push_back(static_cast<char>(c)); }
			void write(char const * p, uint64_t const n) { data.append(p, n); }

			explicit operator bool() const { return true; }
		};
	}
}
#endif
