/*
 * AutoArray: the owning heap array of the suite.
 *
 * Every instance counts its bytes into the process-wide counters (current use, peak, limit);
 * an allocation that would exceed the limit throws a TarvicException and leaves the counter as
 * it was. Two allocation kinds exist: alloc_type_cxx (new[]/delete[]) and alloc_type_c
 * (malloc/realloc/free). Copying hands the storage over: the source becomes empty.
 */
#ifndef TARVIC_AUTOARRAY_AUTOARRAY_HPP
#define TARVIC_AUTOARRAY_AUTOARRAY_HPP

#include <tarvic/autoarray/AutoArrayCounters.hpp>
#include <tarvic/demangle/Demangle.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace tarvic
{
	namespace autoarray
	{
		// Provides a heap array whose storage is charged to shared atomic counters before it is
		// obtained, with element clearing and allocation kind chosen at compile time. Construction
		// and resizing follow one path: compute a byte size that fits 64 bits, charge it,
		// allocate, and give the charge back if allocation throws. Destruction and assignment go
		// through release(), which returns the charge for the current element count. The size is
		// the capacity, so callers that append through push() keep their own fill count.
		enum alloc_type { alloc_type_cxx = 0, alloc_type_c = 1 };

		// Sets elements to their empty state: zero bytes for plain values, a default-constructed
		// value (an empty owner for smart pointers) otherwise.
		template<typename T>
		struct ArrayErase
		{
			// An empty array has a null pointer, so memset is reached only for a nonzero n; the
			// other branch simply loops zero times.
			static void erase(T * p, uint64_t const n)
			{
				if constexpr (std::is_trivially_copyable_v<T>)
				{
					if (n)
						std::memset(static_cast<void *>(p), 0, n * sizeof(T));
				}
				else
				{
					for (uint64_t i = 0; i < n; ++i)
						p[i] = T();
				}
			}
		};

		// Raises the peak without a compare-and-swap: whenever the exchange returns a larger
		// value, that value is written back. With a stored peak of 100 and v = 80, the first
		// exchange returns 100, the second stores 100 and gets 80 back, and the loop ends.
		inline void autoArrayUpdatePeak(uint64_t v)
		{
			for (;;)
			{
				uint64_t const o = AutoArray_peakmemusage.exchange(v);
				if (o > v)
					v = o;
				else
					break;
			}
		}

		template<typename N, alloc_type atype = alloc_type_cxx, typename erase_type = ArrayErase<N> >
		struct AutoArray
		{
			typedef N value_type;
			typedef AutoArray<N, atype, erase_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;
			typedef N * iterator;
			typedef N const * const_iterator;

			// malloc and realloc run no constructors, and realloc may move elements as raw bytes.
			static_assert(atype == alloc_type_cxx || std::is_trivially_copyable_v<N>,
				"alloc_type_c arrays hold trivially copyable elements only");

			private:
			// Mutable because copy construction and assignment empty a source they receive as
			// const.
			mutable N * array;
			// Number of allocated elements, not of used ones. byteSize(n) is what this instance
			// has charged, so n may change only together with the counter.
			mutable uint64_t n;

			// the byte size of a count held by an array (it fitted when it was allocated)
			static uint64_t byteSize(uint64_t const rn) { return rn * sizeof(N); }

			[[noreturn]] static void sizeOverflow(uint64_t const rn)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << getTypeName() << " failed to allocate " << rn << " elements: the size of "
					<< sizeof(N) << " bytes each overflows 64 bits" << std::endl;
				se.finish();
				throw se;
			}

			// the byte size of a requested count, refused when it does not fit 64 bits: a
			// wrapped size would allocate a small block that claims rn elements
			static uint64_t checkedByteSize(uint64_t const rn)
			{
				// With 8-byte elements the largest accepted count is 2^61 - 1; 2^61 elements would
				// wrap to a size of 0.
				if (rn > std::numeric_limits<uint64_t>::max() / sizeof(N))
					sizeOverflow(rn);
				return rn * sizeof(N);
			}

			public:
			static std::string getValueTypeName() { return tarvic::demangle::Demangle::demangle<N>(); }
			static std::string getAllocTypeName() { return atype == alloc_type_cxx ? "alloc_type_cxx" : "alloc_type_c"; }
			static std::string getTypeName() { return std::string("AutoArray<") + getValueTypeName() + "," + getAllocTypeName() + ">"; }
			static uint64_t getDefaultBumpC() { return 2; }
			static uint64_t getDefaultBumpD() { return 1; }

			static void increaseTotalAllocation(uint64_t const b)
			{
				// Adding before testing lets each concurrent caller judge a total that includes
				// its own request. With a limit of 100 and 90 in use, a request for 20 sees 110,
				// takes its 20 back and throws.
				uint64_t const u = AutoArray_memusage.fetch_add(b) + b;
				uint64_t const lim = AutoArray_maxmem.load();
				// u < b: the total itself wrapped
				if (u > lim || u < b)
				{
					AutoArray_memusage.fetch_sub(b);
					tarvic::exception::TarvicException se;
					se.getStream() << "tarvic::autoarray::AutoArray<" << getValueTypeName()
						<< ">::increaseTotalAllocation: bad allocation: AutoArray mem limit of " << lim
						<< " bytes exceeded by new allocation of " << b << " bytes." << std::endl;
					se.finish();
					throw se;
				}
				// Reached only by accepted requests, so a refused one never raises the peak.
				autoArrayUpdatePeak(u);
			}

			static void decreaseTotalAllocation(uint64_t const b) { AutoArray_memusage.fetch_sub(b); }

			private:
			// Callers charge the request before allocating and undo it afterwards, so the total
			// printed here still includes the failed request.
			[[noreturn]] static void allocationFailure(uint64_t const rn)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << getTypeName() << " failed to allocate " << rn << " elements ("
					<< byteSize(rn) << " bytes)" << "\n" << "current total allocation "
					<< AutoArray_memusage.load() << std::endl;
				se.finish();
				throw se;
			}

			static N * allocate(uint64_t const rn)
			{
				if (!rn)
					return nullptr;
				if constexpr (atype == alloc_type_cxx)
				{
					try
					{
						// Default-initialises: elements of plain types hold indeterminate values
						// until erased or assigned.
						return new N[rn];
					}
					catch (std::bad_alloc const &)
					{
						allocationFailure(rn);
					}
				}
				else
				{
					void * p = std::malloc(byteSize(rn));
					if (!p)
						allocationFailure(rn);
					return static_cast<N *>(p);
				}
			}

			static void deallocate(N * p)
			{
				if (!p)
					return;
				if constexpr (atype == alloc_type_cxx)
					delete [] p;
				else
					std::free(p);
			}

			public:
			// Charges zero bytes, but still runs the limit test and the peak update.
			AutoArray() : array(nullptr), n(0) { increaseTotalAllocation(0); }

			explicit AutoArray(uint64_t const rn, bool const erase = true) : array(nullptr), n(0)
			{
				increaseTotalAllocation(checkedByteSize(rn));
				try
				{
					array = allocate(rn);
				}
				catch (...)
				{
					// The destructor does not run for an object whose constructor throws, so the
					// charge has to be returned here.
					decreaseTotalAllocation(byteSize(rn));
					throw;
				}
				n = rn;
				if (erase)
					erase_type::erase(array, n);
			}

			// Hand-over: takes the other's storage; the other becomes empty.
			AutoArray(AutoArray const & o) : array(o.array), n(o.n)
			{
				o.array = nullptr;
				o.n = 0;
			}

			// Frees its own storage before taking the other's. Without the self-assignment test,
			// release() would destroy the very elements to be kept.
			AutoArray & operator=(AutoArray const & o)
			{
				if (this != &o)
				{
					release();
					array = o.array;
					n = o.n;
					o.array = nullptr;
					o.n = 0;
				}
				return *this;
			}

			~AutoArray() { release(); }

			// Leaves a null pointer and a count of 0, so a second call, or the destructor
			// afterwards, returns zero bytes and frees nothing.
			void release()
			{
				decreaseTotalAllocation(byteSize(n));
				deallocate(array);
				array = nullptr;
				n = 0;
			}

			// Accounts the new size first, so that a refused or failed growth leaves both the
			// array and the counters as they were.
			void resize(uint64_t const rn)
			{
				// Old and new sizes are both charged until the end, so the limit must have room
				// for their sum. Growing 4 elements of 8 bytes to 8 takes the charge from 32 to 96
				// and then to 64.
				increaseTotalAllocation(checkedByteSize(rn));
				try
				{
					if constexpr (atype == alloc_type_cxx)
					{
						N * na = allocate(rn);
						// Shrinking keeps the first rn elements. On growth the added tail is not
						// passed through erase_type, so plain elements there are indeterminate.
						uint64_t const tocopy = std::min(n, rn);
						for (uint64_t i = 0; i < tocopy; ++i)
							na[i] = std::move(array[i]);
						deallocate(array);
						array = na;
					}
					else
					{
						// Zero is handled apart because realloc with size 0 may return null, which
						// the other branch would take for a failure.
						if (rn == 0)
						{
							std::free(array);
							array = nullptr;
						}
						else
						{
							// A failed realloc leaves the old block valid, so array is overwritten
							// only after the null test.
							void * p = std::realloc(array, byteSize(rn));
							if (!p)
								throw std::bad_alloc();
							array = static_cast<N *>(p);
						}
					}
				}
				catch (...)
				{
					decreaseTotalAllocation(byteSize(rn));
					throw;
				}
				decreaseTotalAllocation(byteSize(n));
				n = rn;
			}

			void bump(uint64_t const c = getDefaultBumpC(), uint64_t const d = getDefaultBumpD())
			{
				uint64_t const grown = (n * c) / d;
				// The n + 1 floor guarantees progress where the factor yields none: n = 0 gives 0
				// * 2 = 0, and n = 1 with c = 3, d = 2 gives 1.
				resize(std::max(grown, n + 1));
			}

			void ensureSize(uint64_t const rn, uint64_t const c = getDefaultBumpC(), uint64_t const d = getDefaultBumpD())
			{
				// Grows in steps, not straight to rn: with the defaults, an empty array asked for
				// 5 elements goes through 1, 2 and 4 to 8. It never shrinks.
				while (n < rn)
					bump(c, d);
			}

			// cnt is the caller's fill count and the index written; it advances only after growth
			// and assignment have succeeded.
			template<typename count_type>
			void push(count_type & cnt, N const & v, uint64_t const c = getDefaultBumpC(), uint64_t const d = getDefaultBumpD())
			{
				ensureSize(static_cast<uint64_t>(cnt) + 1, c, d);
				array[cnt] = v;
				cnt += 1;
			}

			template<typename count_type, typename iterator_type>
			void push(count_type & cnt, iterator_type ita, iterator_type ite, uint64_t const c = getDefaultBumpC(), uint64_t const d = getDefaultBumpD())
			{
				// The range is walked here and again by the copy loop, so the iterators must allow
				// more than one pass.
				uint64_t const len = static_cast<uint64_t>(std::distance(ita, ite));
				ensureSize(static_cast<uint64_t>(cnt) + len, c, d);
				N * p = array + cnt;
				while (ita != ite)
					*(p++) = *(ita++);
				cnt += len;
			}

			AutoArray clone() const
			{
				// Erasing is skipped because the loop assigns every element. Returning o at most
				// hands the storage over, so the elements are not copied a second time.
				AutoArray o(n, false);
				for (uint64_t i = 0; i < n; ++i)
					o.array[i] = array[i];
				return o;
			}

			unique_ptr_type uclone() const
			{
				unique_ptr_type p(new this_type(n, false));
				for (uint64_t i = 0; i < n; ++i)
					p->array[i] = array[i];
				return p;
			}

			// Each array's charge moves with its storage, so the counters need no update.
			void swap(AutoArray & o)
			{
				std::swap(array, o.array);
				std::swap(n, o.n);
			}

			// Unchecked, unlike at(): i must be below size().
			N & operator[](uint64_t const i) { return array[i]; }
			N const & operator[](uint64_t const i) const { return array[i]; }

			N & at(uint64_t const i)
			{
				checkIndex(i);
				return array[i];
			}
			N const & at(uint64_t const i) const
			{
				checkIndex(i);
				return array[i];
			}

			// Null for an empty array. A later resize, bump or push may move the storage and
			// invalidate pointers and iterators obtained earlier.
			N * get() { return array; }
			N const * get() const { return array; }
			N * begin() { return array; }
			N * end() { return array + n; }
			N const * begin() const { return array; }
			N const * end() const { return array + n; }
			uint64_t size() const { return n; }
			uint64_t byteSize() const { return byteSize(n); }

			private:
			void checkIndex(uint64_t const i) const
			{
				// Also rejects every index on an empty array, since n is then 0.
				if (i >= n)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "AutoArray<" << getTypeName() << ">::at(" << i
						<< "): index is out of bounds for array of size " << n << std::endl;
					se.finish();
					throw se;
				}
			}
		};
	}
}
#endif
