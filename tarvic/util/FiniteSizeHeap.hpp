/*
 * FiniteSizeHeap: a binary min-heap (by the comparator, std::less by default) in one array.
 *
 * FiniteSizeHeap(capacity, comparator). push(v): the heap must not be full (fatal assertion);
 * pushBump(v): grows the capacity to max(1, 2 * fill) first when full. top(), pop(), pop(out),
 * popvoid(): the smallest element; the heap must not be empty (fatal assertion).
 * empty(), full(), clear(), size(), capacity(); ensureSize(n): capacity at least n (doubling);
 * copyFrom(o): takes o's elements and fill (o is unchanged). begin(), end(): the elements in
 * heap order (not sorted), for reading them without popping; valid until the next change.
 */
#ifndef TARVIC_UTIL_FINITESIZEHEAP_HPP
#define TARVIC_UTIL_FINITESIZEHEAP_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/FatalAssert.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace tarvic
{
	namespace util
	{
		template<typename _element_type, typename _comparator_type = std::less<_element_type> >
		struct FiniteSizeHeap
		{
			typedef _element_type element_type;
			typedef _comparator_type comparator_type;
			typedef FiniteSizeHeap<element_type, comparator_type> this_type;

			private:
			tarvic::autoarray::AutoArray<element_type> H;
			uint64_t f;
			comparator_type comp;

			public:
			explicit FiniteSizeHeap(uint64_t const capacity, comparator_type const & rcomp = comparator_type())
			: H(capacity), f(0), comp(rcomp)
			{
			}

			bool empty() const { return f == 0; }
			bool full() const { return f == H.size(); }
			uint64_t size() const { return f; }
			uint64_t capacity() const { return H.size(); }
			void clear() { f = 0; }

			void ensureSize(uint64_t const n) { H.ensureSize(n); }

			void copyFrom(FiniteSizeHeap const & o)
			{
				ensureSize(o.f);
				std::copy(o.H.begin(), o.H.begin() + o.f, H.begin());
				f = o.f;
			}

			void push(element_type const & v)
			{
				TARVIC_FATAL_ASSERT(f < H.size());
				uint64_t i = f++;
				H[i] = v;
				while (i > 0)
				{
					uint64_t const p = (i - 1) / 2;
					if (comp(H[i], H[p]))
					{
						std::swap(H[i], H[p]);
						i = p;
					}
					else
						break;
				}
			}

			void pushBump(element_type const & v)
			{
				if (full())
					H.resize(std::max<uint64_t>(1, 2 * f));
				push(v);
			}

			element_type const * begin() const { return H.begin(); }
			element_type const * end() const { return H.begin() + f; }

			element_type const & top() const
			{
				TARVIC_FATAL_ASSERT(f > 0);
				return H[0];
			}

			void popvoid()
			{
				TARVIC_FATAL_ASSERT(f > 0);
				H[0] = std::move(H[--f]);
				uint64_t i = 0;
				for (;;)
				{
					uint64_t const l = 2 * i + 1;
					uint64_t const r = l + 1;
					if (r < f)
					{
						uint64_t const c = comp(H[l], H[r]) ? l : r;
						if (comp(H[i], H[c]))
							break;
						std::swap(H[i], H[c]);
						i = c;
					}
					else
					{
						if (l < f && !comp(H[i], H[l]))
							std::swap(H[i], H[l]);
						break;
					}
				}
			}

			void pop(element_type & out)
			{
				out = top();
				popvoid();
			}

			element_type pop()
			{
				element_type v = top();
				popvoid();
				return v;
			}
		};
	}
}
#endif
