/*
 * SerialisingBuffer: the sort buffer of the external sort. Records are held only as their
 * serialised bytes in one fixed byte area; flush() sorts them and writes them as one block.
 *
 * Layout: records grow upwards from the start of the buffer, each the UTF-8 integer code of
 * its length L followed by its L bytes; one 8-byte pointer per record grows downwards from
 * the end. A record needs L + length of the code + 8 bytes.
 *
 * put(v) returns what a flush forced by the record returned, or (0, bytes written so far).
 * A record that does not fit an empty buffer doubles the buffer until it does.
 * flush() sorts the records by the comparator (on `sortthreads` threads with the in-place
 * parallel sort when more than one), writes their bytes in order to the output stream and
 * returns (records written, offset of the block). flushTo(to) sorts and writes them to the
 * stream `to` instead (returns the records written). Stream errors throw a TarvicException.
 * The buffer size must allow at least one record (16 bytes or more), otherwise the
 * constructor throws.
 *
 * With a record limit (maxrecords > 0) a block holds exactly that many records (the last one
 * fewer): the byte area starts at bufsize bytes and doubles whenever the next record does not
 * fit, moving the records it holds.
 *
 * T needs default construction, serialise(std::ostream &) and deserialise(std::istream &);
 * the comparator is a strict weak order on T (thread safe when sortthreads > 1).
 */
#ifndef TARVIC_AIO_SERIALISINGBUFFER_HPP
#define TARVIC_AIO_SERIALISINGBUFFER_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/sorting/InPlaceParallelSort.hpp>
#include <tarvic/sorting/SortIo.hpp>
#include <tarvic/util/StringPutObject.hpp>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include <functional>
#include <iostream>
#include <type_traits>
#include <utility>

namespace tarvic
{
	namespace aio
	{
		template<typename data_type, typename order_type = std::less<data_type> >
		struct SerialisingBuffer
		{
			typedef SerialisingBuffer<data_type, order_type> this_type;

			// Orders two pointers into the byte area by the records they point to.
			struct Comparator
			{
				order_type * order;

				Comparator(order_type * rorder = nullptr) : order(rorder) {}

				// Two reusable read streams and values per thread: a comparison allocates
				// nothing beyond what deserialising the record type itself needs.
				struct Scratch
				{
					tarvic::sorting::SortIo::RangeStream ina;
					tarvic::sorting::SortIo::RangeStream inb;
				};

				static void load(tarvic::sorting::SortIo::RangeStream & in, uint8_t const * p, data_type & v)
				{
					uint64_t const l = tarvic::sorting::SortIo::decodeUTF8(p);
					in.setRange(p, p + l);
					v.deserialise(in);
					if (!in || in.remaining())
					{
						std::cerr << "[E] SerialisingBuffer: record does not read back from its own bytes" << std::endl;
						std::abort();
					}
				}

				bool operator()(uint8_t const * a, uint8_t const * b) const
				{
					// An order that can compare serialised records directly (lessSerialised on
					// the order, or on the record type for std::less) is asked without
					// deserialising: sorting then allocates nothing at all.
					if constexpr (requires (order_type const & o, uint8_t const * x) { { o.lessSerialised(x, x) } -> std::convertible_to<bool>; })
					{
						tarvic::sorting::SortIo::decodeUTF8(a);
						tarvic::sorting::SortIo::decodeUTF8(b);
						return order->lessSerialised(a, b);
					}
					else if constexpr (std::is_same_v<order_type, std::less<data_type> > &&
						requires (uint8_t const * x) { { data_type::lessSerialised(x, x) } -> std::convertible_to<bool>; })
					{
						tarvic::sorting::SortIo::decodeUTF8(a);
						tarvic::sorting::SortIo::decodeUTF8(b);
						return data_type::lessSerialised(a, b);
					}
					else
						return lessDeserialised(a, b);
				}

				bool lessDeserialised(uint8_t const * a, uint8_t const * b) const
				{
					thread_local Scratch S;
					data_type da, db;
					load(S.ina, a, da);
					load(S.inb, b, db);
					return (*order)(da, db);
				}
			};

			struct PointerSink
			{
				uint8_t * p;
				void put(uint8_t const c) { *(p++) = c; }
			};

			std::ostream & out;
			tarvic::autoarray::AutoArray<uint64_t> B;
			order_type & order;
			uint8_t ** pa;
			uint8_t ** pc;
			uint8_t * ca;
			uint8_t * cc;
			uint64_t bytesWritten;
			uint64_t sortthreads;
			uint64_t maxrecords;
			Comparator comparator;
			tarvic::sorting::SortIo::CountStream counter;
			tarvic::sorting::SortIo::RangeOutStream rangeout;
			tarvic::util::StringPutObject scratch;

			static uint64_t checkSize(uint64_t const bufsize)
			{
				// the smallest record (empty serialised form) needs 1 + 8 bytes
				if (bufsize < 16)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] SerialisingBuffer: buffer size " << bufsize << " cannot hold a single record (at least 16 bytes are needed)" << std::endl;
					se.finish();
					throw se;
				}
				return (bufsize + 7) / 8;
			}

			void setupAreas()
			{
				pa = reinterpret_cast<uint8_t **>(B.begin() + B.size());
				pc = pa;
				ca = reinterpret_cast<uint8_t *>(B.begin());
				cc = ca;
			}

			SerialisingBuffer(std::ostream & rout, uint64_t const bufsize, order_type & rorder, uint64_t const rsortthreads = 1, uint64_t const rmaxrecords = 0)
			: out(rout), B(checkSize(bufsize), false), order(rorder), pa(nullptr), pc(nullptr), ca(nullptr), cc(nullptr),
			  bytesWritten(0), sortthreads(rsortthreads), maxrecords(rmaxrecords), comparator(&order)
			{
				setupAreas();
			}

			uint64_t getFreeSpace() const
			{
				return reinterpret_cast<uint8_t const *>(pc) - cc;
			}

			uint64_t getNumRecords() const
			{
				return pa - pc;
			}

			std::pair<uint64_t, uint64_t> put(data_type const & v)
			{
				if constexpr (requires (data_type const & x, tarvic::util::StringPutObject & o) { x.serialise(o); })
				{
					// a record that serialises to any byte sink is serialised once, into a
					// reused buffer, and copied in
					scratch.data.clear();
					v.serialise(scratch);
					uint64_t const l = scratch.data.size();
					std::pair<uint64_t, uint64_t> const R = makeRoom(l);
					uint8_t * const start = putLength(l);
					std::memcpy(cc, scratch.data.data(), l);
					cc += l;
					*(--pc) = start;
					return R;
				}
				else
				{
					counter.reset();
					v.serialise(counter);
					uint64_t const l = counter.getCount();
					std::pair<uint64_t, uint64_t> const R = makeRoom(l);
					uint8_t * const start = putLength(l);
					rangeout.setRange(cc, cc + l);
					v.serialise(rangeout);
					rangeout.flush();
					if (!rangeout || rangeout.written() != l)
					{
						std::cerr << "[E] SerialisingBuffer: record does not serialise to its counted length" << std::endl;
						std::abort();
					}
					cc += l;
					*(--pc) = start;
					return R;
				}
			}

			std::pair<uint64_t, uint64_t> flush()
			{
				uint64_t const n = getNumRecords();
				uint64_t const offset = bytesWritten;
				bytesWritten += writeSorted(out);
				return std::pair<uint64_t, uint64_t>(n, offset);
			}

			// sorts the buffered records as flush() does and writes them to `to` instead of the
			// buffer's stream (leaving its offsets alone); returns the number of records
			uint64_t flushTo(std::ostream & to)
			{
				uint64_t const n = getNumRecords();
				writeSorted(to);
				return n;
			}

			private:
			// room for a record of l bytes (flushing, or growing the empty buffer, as needed);
			// returns what a forced flush returned, or (0, bytes written so far)
			std::pair<uint64_t, uint64_t> makeRoom(uint64_t const l)
			{
				uint64_t const need = l + tarvic::sorting::SortIo::lengthUTF8(l) + sizeof(uint8_t *);
				std::pair<uint64_t, uint64_t> R(0, bytesWritten);
				if (maxrecords)
				{
					if (getNumRecords() >= maxrecords)
						R = flush();
					if (getFreeSpace() < need)
						grow(need);
				}
				else if (getFreeSpace() < need)
				{
					R = flush();
					if (getFreeSpace() < need)
					{
						// the buffer is empty now: grow it without copying until the record fits
						uint64_t n = B.size();
						while (n * sizeof(uint64_t) < need)
							n *= 2;
						tarvic::autoarray::AutoArray<uint64_t> NB(n, false);
						B.release();
						B = NB;
						setupAreas();
					}
				}
				return R;
			}

			// doubles the byte area until `need` more bytes fit, keeping the buffered records
			void grow(uint64_t const need)
			{
				uint64_t const databytes = cc - ca;
				uint64_t const n = getNumRecords();
				uint64_t const used = databytes + n * sizeof(uint8_t *);
				uint64_t words = B.size();
				while (words * sizeof(uint64_t) < used + need)
					words *= 2;
				tarvic::autoarray::AutoArray<uint64_t> NB(words, false);
				uint8_t * const nca = reinterpret_cast<uint8_t *>(NB.begin());
				uint8_t ** const npa = reinterpret_cast<uint8_t **>(NB.begin() + NB.size());
				uint8_t ** const npc = npa - n;
				if (databytes)
					std::memcpy(nca, ca, databytes);
				for (uint64_t i = 0; i < n; ++i)
					npc[i] = nca + (pc[i] - ca);
				B.release();
				B = NB;
				setupAreas();
				cc = ca + databytes;
				pc = pa - n;
			}

			// the length code of a record at cc; returns the record's start
			uint8_t * putLength(uint64_t const l)
			{
				uint8_t * const start = cc;
				PointerSink sink{cc};
				tarvic::sorting::SortIo::encodeUTF8(l, sink);
				cc = sink.p;
				return start;
			}

			// An order (or the record type, for std::less) may offer serialisedKey(p): a value of
			// the serialised record at p whose < is the order itself. The records are then
			// sorted as (key, pointer) pairs, each comparison without touching the records.
			// std::sort moves elements by the outcomes of its comparisons alone, so the result
			// is the same permutation as sorting the pointers, equal records included.
			static constexpr bool orderKeyed = requires (order_type const & o, uint8_t const * x) { o.serialisedKey(x) < o.serialisedKey(x); };
			static constexpr bool typeKeyed = std::is_same_v<order_type, std::less<data_type> > &&
				requires (uint8_t const * x) { data_type::serialisedKey(x) < data_type::serialisedKey(x); };

			template<typename keyed_type, typename key_function>
			void sortKeyed(key_function const & key)
			{
				uint64_t const n = getNumRecords();
				// the keys go into the free middle of the buffer when they fit there
				std::vector<keyed_type> own;
				keyed_type * K = nullptr;
				uintptr_t const base = (reinterpret_cast<uintptr_t>(cc) + alignof(keyed_type) - 1) & ~static_cast<uintptr_t>(alignof(keyed_type) - 1);
				if (std::is_trivially_destructible_v<keyed_type> && base + n * sizeof(keyed_type) <= reinterpret_cast<uintptr_t>(pc))
				{
					K = reinterpret_cast<keyed_type *>(base);
					for (uint64_t i = 0; i < n; ++i)
					{
						uint8_t const * q = pc[i];
						tarvic::sorting::SortIo::decodeUTF8(q);
						new (K + i) keyed_type{key(q), pc[i]};
					}
				}
				else
				{
					own.reserve(n);
					for (uint64_t i = 0; i < n; ++i)
					{
						uint8_t const * q = pc[i];
						tarvic::sorting::SortIo::decodeUTF8(q);
						own.push_back(keyed_type{key(q), pc[i]});
					}
					K = own.data();
				}
				std::sort(K, K + n, [](keyed_type const & x, keyed_type const & y) { return x.key < y.key; });
				for (uint64_t i = 0; i < n; ++i)
					pc[i] = K[i].p;
			}

			void sortRecords()
			{
				if (sortthreads > 1)
					tarvic::sorting::InPlaceParallelSort::inplacesort2(pc, pa, sortthreads, comparator);
				else if constexpr (orderKeyed)
				{
					typedef decltype(order.serialisedKey(static_cast<uint8_t const *>(nullptr))) key_type;
					struct Keyed { key_type key; uint8_t * p; };
					sortKeyed<Keyed>([this](uint8_t const * q) { return order.serialisedKey(q); });
				}
				else if constexpr (typeKeyed)
				{
					typedef decltype(data_type::serialisedKey(static_cast<uint8_t const *>(nullptr))) key_type;
					struct Keyed { key_type key; uint8_t * p; };
					sortKeyed<Keyed>([](uint8_t const * q) { return data_type::serialisedKey(q); });
				}
				else
					std::sort(pc, pa, comparator);
			}

			// sorts, writes the record bytes in order to `to`, empties the buffer; returns the
			// bytes written
			uint64_t writeSorted(std::ostream & to)
			{
				uint64_t written = 0;
				if (getNumRecords())
				{
					sortRecords();

					for (uint8_t ** p = pc; p != pa; ++p)
					{
						uint8_t const * q = *p;
						uint64_t const l = tarvic::sorting::SortIo::decodeUTF8(q);
						// serialising a value gives the bytes it was read from, so the bytes
						// are copied as they stand
						to.write(reinterpret_cast<char const *>(q), l);
						written += l;
					}
					if (!to)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "[E] SerialisingBuffer::flush: failed to write sorted block" << std::endl;
						se.finish();
						throw se;
					}
				}

				setupAreas();
				return written;
			}
		};
	}
}
#endif
