/*
 * EntityBuffer: the doubling byte buffer in which encoded records are assembled.
 *
 * capacity is the size of the storage, length the number of filled elements. Appending grows
 * the storage to max(2 x capacity, 1) whenever it is full, so n appends cost amortised O(n).
 * The buffer can take over an existing array (EntityBuffer(array, filled)) and hand its storage
 * back (swapBuffer), which lets a record grow in its own storage without a copy.
 * Growth failures are the AutoArray errors (TarvicException); the buffer is unchanged then.
 */
#ifndef TARVIC_FASTX_ENTITYBUFFER_HPP
#define TARVIC_FASTX_ENTITYBUFFER_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <algorithm>
#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		template<typename _entity_type>
		struct EntityBuffer
		{
			typedef _entity_type entity_type;
			typedef EntityBuffer<entity_type> this_type;
			typedef tarvic::autoarray::AutoArray<entity_type> array_type;

			uint64_t capacity;
			uint64_t length;
			array_type storage;
			entity_type * buffer;

			// storage of n zeroed elements, nothing filled
			explicit EntityBuffer(uint64_t const n = 0)
			: capacity(n), length(0), storage(n), buffer(storage.begin()) {}

			// takes the array over (it is left empty); the first `filled` elements count as filled
			EntityBuffer(array_type & array, uint64_t const filled)
			: capacity(array.size()), length(filled), storage(array), buffer(storage.begin()) {}

			EntityBuffer(this_type const &) = delete;
			this_type & operator=(this_type const &) = delete;

			void reset() { length = 0; }

			// new zeroed storage of max(2 x capacity, 1) elements holding the old contents
			void expandBuffer()
			{
				uint64_t const newcap = std::max(static_cast<uint64_t>(2) * capacity, static_cast<uint64_t>(1));
				array_type nstorage(newcap);
				std::copy(storage.begin(), storage.begin() + capacity, nstorage.begin());
				storage = nstorage;
				capacity = newcap;
				buffer = storage.begin();
			}

			void bufferPush(entity_type const v)
			{
				if (length == capacity)
					expandBuffer();
				buffer[length++] = v;
			}

			void put(entity_type const v) { bufferPush(v); }

			void put(entity_type const * p, uint64_t n)
			{
				while (n)
				{
					if (length == capacity)
						expandBuffer();
					uint64_t const tocopy = std::min(n, capacity - length);
					std::copy(p, p + tocopy, buffer + length);
					length += tocopy;
					p += tocopy;
					n -= tocopy;
				}
			}

			// makes room for at least n more elements (by doubling)
			void reserveMore(uint64_t const n)
			{
				while (capacity - length < n)
					expandBuffer();
			}

			// exchanges the storage with the array; the caller receives the filled elements in
			// its array; returns the number of filled elements, the buffer is then empty
			uint64_t swapBuffer(array_type & array)
			{
				storage.swap(array);
				uint64_t const oldlength = length;
				length = 0;
				capacity = storage.size();
				buffer = storage.begin();
				return oldlength;
			}

			entity_type * begin() { return buffer; }
			entity_type * end() { return buffer + length; }
			entity_type const * begin() const { return buffer; }
			entity_type const * end() const { return buffer + length; }
		};
	}
}
#endif
