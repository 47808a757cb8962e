/*
 * AutoArrayCharBaseAllocator: makes shared char buffers of a fixed size (not erased) for a
 * free list; AutoArrayCharBaseTypeInfo is its element type information.
 */
#ifndef TARVIC_UTIL_AUTOARRAYCHARBASEALLOCATOR_HPP
#define TARVIC_UTIL_AUTOARRAYCHARBASEALLOCATOR_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <cstdint>
#include <memory>

namespace tarvic
{
	namespace util
	{
		struct AutoArrayCharBaseAllocator
		{
			typedef tarvic::autoarray::AutoArray<char> array_type;
			typedef std::shared_ptr<array_type> pointer_type;

			uint64_t size;

			explicit AutoArrayCharBaseAllocator(uint64_t const rsize = 0) : size(rsize) {}

			pointer_type operator()() const { return pointer_type(new array_type(size, false)); }
		};
	}
}
#endif
