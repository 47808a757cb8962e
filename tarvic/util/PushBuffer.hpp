/*
 * PushBuffer: an append-only array that doubles (1, 2, 4, ...) when full.
 *
 * push(v) -> the slot now holding v (valid until the next push). size(), begin(), end(),
 * operator[]: the elements pushed so far.
 */
#ifndef TARVIC_UTIL_PUSHBUFFER_HPP
#define TARVIC_UTIL_PUSHBUFFER_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <algorithm>
#include <cstdint>

namespace tarvic
{
	namespace util
	{
		template<typename _element_type>
		struct PushBuffer
		{
			typedef _element_type element_type;

			private:
			tarvic::autoarray::AutoArray<element_type> A;
			uint64_t f;

			public:
			PushBuffer() : A(), f(0) {}

			element_type & push(element_type const & v)
			{
				if (f == A.size())
					A.resize(std::max<uint64_t>(1, 2 * A.size()));
				A[f] = v;
				return A[f++];
			}

			uint64_t size() const { return f; }
			element_type * begin() { return A.begin(); }
			element_type * end() { return A.begin() + f; }
			element_type const * begin() const { return A.begin(); }
			element_type const * end() const { return A.begin() + f; }
			element_type & operator[](uint64_t const i) { return A[i]; }
			element_type const & operator[](uint64_t const i) const { return A[i]; }
		};
	}
}
#endif
