/*
 * SimpleHashMapConstants: the reserved key of SimpleHashMap. A slot whose key has all bits set
 * is empty; that key value can therefore never be stored.
 */
#ifndef TARVIC_UTIL_SIMPLEHASHMAPCONSTANTS_HPP
#define TARVIC_UTIL_SIMPLEHASHMAPCONSTANTS_HPP

#include <limits>

namespace tarvic
{
	namespace util
	{
		template<typename key_type>
		struct SimpleHashMapConstants
		{
			static_assert(std::numeric_limits<key_type>::is_integer && !std::numeric_limits<key_type>::is_signed,
				"SimpleHashMap keys are unsigned integers");

			virtual ~SimpleHashMapConstants() {}

			static constexpr key_type unused() { return std::numeric_limits<key_type>::max(); }
		};
	}
}
#endif
