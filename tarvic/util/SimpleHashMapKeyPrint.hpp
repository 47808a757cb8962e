/*
 * SimpleHashMapKeyPrint: writes a SimpleHashMap key into a message (in decimal).
 */
#ifndef TARVIC_UTIL_SIMPLEHASHMAPKEYPRINT_HPP
#define TARVIC_UTIL_SIMPLEHASHMAPKEYPRINT_HPP

#include <cstdint>
#include <ostream>

namespace tarvic
{
	namespace util
	{
		template<typename key_type>
		struct SimpleHashMapKeyPrint
		{
			static std::ostream & printKey(std::ostream & out, key_type const k)
			{
				return out << static_cast<uint64_t>(k);
			}
		};
	}
}
#endif
