/*
 * CircularHash<overflow_type>: a hash table of variable-length byte entries stored one after
 * another in a fixed ring of bytes. It holds the reads of the mate collation whose mate has not
 * arrived yet. New entries go to a moving write position; entries in the way ahead of it, and an
 * entry whose slot a new one needs, are moved out to the overflow. The table never grows.
 *
 * Layout: 2^hashbits slots of 32-bit ring positions (all ones = empty); a ring of the next power
 * of two at or above bytesPerSlot * 2^hashbits bytes; a BitBTree marking where entries start.
 * An entry at ring position p is: hash value (4 bytes little endian), data length L (4 bytes
 * little endian), the L data bytes; every position is taken modulo the ring size.
 *
 * The overflow must offer
 *   bool needFlush(uint64_t L, bool newEntry)  -- true when an entry of L bytes does not fit now
 *   void write(uint8_t const * p, uint64_t n, bool first, uint64_t L)
 * An entry whose data wraps past the ring's end reaches write() as two pieces.
 *
 * Calls:
 *  - CircularHash(overflow, hashbits, bytesPerSlot): throws "CircularHash: table size is too
 *    big." when the ring would reach 2^32 bytes (ring positions are 32-bit and all ones marks
 *    an empty slot). The overflow is referenced, not owned.
 *  - putEntry(data, L, h) -> false when the overflow had no room for an entry that had to move
 *    out (the new entry is not stored; entries moved so far are gone). An entry that cannot fit
 *    into the ring at all (L + 8 >= ring size) is refused with a TarvicException.
 *  - hasEntry(h), getEntry(h) -> (data position, L), getEntryData(pos, L, copy buffer) ->
 *    pointer to the data (into the ring, or into the copy buffer when the data wraps; valid
 *    until the next change of either), eraseEntry(h).
 *  - flush() -> move every entry out in ring order; false when the overflow ran out of room.
 *  - overflowEntry(p) / overflowEntry(p, h): move the entry starting at p out.
 *  - prefetchSlot(h), prefetchEntry(h), prefetchEntryData(h): hints that hasEntry(h),
 *    getEntry(h) and eraseEntry(h) come soon (the slot; the start of the entry the slot points
 *    to; all of that entry and its start bit). They change nothing.
 */
#ifndef TARVIC_HASHING_CIRCULARHASH_HPP
#define TARVIC_HASHING_CIRCULARHASH_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/bitbtree/BitBTree.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tarvic
{
	namespace hashing
	{
		template<typename _overflow_type>
		struct CircularHash
		{
			typedef _overflow_type overflow_type;
			typedef CircularHash<overflow_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef tarvic::bitbtree::BitBTree<8, 8> bit_tree_type;

			overflow_type & overflow;
			uint32_t const hashbits;
			uint64_t const slots;
			uint64_t const slotmask;
			uint32_t const bytesPerSlot;
			uint64_t const ringsize;
			uint64_t const ringmask;
			tarvic::autoarray::AutoArray<uint32_t> H;
			tarvic::autoarray::AutoArray<uint8_t> B;
			bit_tree_type starts;
			uint32_t writepos;
			// with nextValid, no entry starts in the ring from writepos up to (not including)
			// nextStart: only entries at writepos are added, and writepos never passes the next
			// entry, so the first entry ahead is nextStart while it stays, else the first after it
			bool nextValid;
			uint64_t nextStart;
			uint64_t slotOverflows;
			uint64_t roomOverflows;

			static uint32_t unused() { return 0xFFFFFFFFu; }

			CircularHash(overflow_type & roverflow, uint32_t const rhashbits, uint32_t const rbytesPerSlot)
			: overflow(roverflow), hashbits(rhashbits), slots(checkedSlots(rhashbits)), slotmask(slots - 1),
			  bytesPerSlot(rbytesPerSlot), ringsize(checkedRingSize(slots, rbytesPerSlot)), ringmask(ringsize - 1),
			  H(slots, false), B(ringsize, false), starts(ringsize, false), writepos(0), nextValid(false), nextStart(0),
			  slotOverflows(0), roomOverflows(0)
			{
				std::fill(H.begin(), H.begin() + slots, unused());
			}

			uint64_t getRingSize() const { return ringsize; }
			uint64_t getSlotOverflows() const { return slotOverflows; }
			uint64_t getRoomOverflows() const { return roomOverflows; }
			uint64_t getNumEntries() const { return starts.count1(); }

			uint8_t getByte(uint64_t const p) const { return B[p & ringmask]; }

			uint32_t getNumber(uint64_t const p) const
			{
				return
					(static_cast<uint32_t>(getByte(p + 0)) << 0) |
					(static_cast<uint32_t>(getByte(p + 1)) << 8) |
					(static_cast<uint32_t>(getByte(p + 2)) << 16) |
					(static_cast<uint32_t>(getByte(p + 3)) << 24);
			}

			bool overflowEntry(uint64_t const p, uint32_t const h)
			{
				uint64_t const L = getNumber(p + 4);
				if (overflow.needFlush(L, true))
					return false;
				uint64_t const d = (p + 8) & ringmask;
				if (d + L > ringsize)
				{
					uint64_t const first = ringsize - d;
					overflow.write(B.begin() + d, first, true, L);
					overflow.write(B.begin(), L - first, false, L);
				}
				else
				{
					overflow.write(B.begin() + d, L, true, L);
				}
				starts.setBitQuick(p, false);
				H[h & slotmask] = unused();
				return true;
			}

			// moves a record that is not stored in the ring straight out to the overflow; false
			// when the overflow must be flushed first
			bool overflowData(uint8_t const * data, uint64_t const L)
			{
				if (overflow.needFlush(L, true))
					return false;
				overflow.write(data, L, true, L);
				return true;
			}

			bool overflowEntry(uint64_t const p)
			{
				return overflowEntry(p, getNumber(p));
			}

			void prefetchSlot(uint32_t const h) const
			{
				__builtin_prefetch(H.begin() + (h & slotmask));
			}

			void prefetchEntry(uint32_t const h) const
			{
				uint32_t const p = H[h & slotmask];
				if (p != unused())
				{
					__builtin_prefetch(B.begin() + p);
					__builtin_prefetch(B.begin() + ((p + 64) & ringmask));
				}
			}

			// the whole entry and its start bit (read, copied and cleared when its mate comes);
			// best after prefetchEntry(h) had time to bring the entry's head in
			void prefetchEntryData(uint32_t const h) const
			{
				uint32_t const p = H[h & slotmask];
				if (p != unused() && getNumber(p) == h)
				{
					starts.prefetch(p);
					uint64_t const end = p + 8 + std::min<uint64_t>(getNumber(p + 4), ringsize);
					for (uint64_t q = (p & ~static_cast<uint64_t>(63)) + 128; q < end; q += 64)
						__builtin_prefetch(B.begin() + (q & ringmask));
				}
			}

			// the ring ahead of the write position is written soon, and its bits in the start tree
			// set: bring both in while the current entry is stored
			static constexpr uint64_t prefetchDistance = 4096;

			bool putEntry(uint8_t const * data, uint64_t const L, uint32_t const h)
			{
				if (L + 8 >= ringsize)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "CircularHash: entry of " << L << " bytes does not fit into a table of " << ringsize << " bytes." << std::endl;
					se.finish();
					throw se;
				}

				uint32_t const slot = h & slotmask;
				if (H[slot] != unused())
				{
					if (!overflowEntry(H[slot], h))
						return false;
					slotOverflows += 1;
				}

				for (;;)
				{
					if (!starts.hasNext1())
					{
						nextValid = false;
						break;
					}
					uint64_t const s = (nextValid && starts.getBit(nextStart)) ? nextStart : starts.next1(nextValid ? nextStart : writepos);
					nextStart = s;
					nextValid = true;
					uint64_t const space = (s >= writepos) ? (s - writepos) : (ringsize - writepos + s);
					if (space >= L + 8)
						break;
					if (!overflowEntry(s))
						return false;
					roomOverflows += 1;
				}

				{
					uint64_t const ahead = writepos + prefetchDistance;
					starts.prefetch(ahead & ringmask);
					for (uint64_t q = ahead & ~static_cast<uint64_t>(63); q < ahead + L + 8; q += 64)
						__builtin_prefetch(B.begin() + (q & ringmask), 1);
				}
				starts.setBitQuick(writepos, true);
				H[slot] = writepos;
				uint8_t head[8];
				for (unsigned int i = 0; i < 4; ++i)
				{
					head[i] = static_cast<uint8_t>(h >> (8 * i));
					head[4 + i] = static_cast<uint8_t>(L >> (8 * i));
				}
				putBytes(head, 8);
				putBytes(data, L);
				return true;
			}

			bool hasEntry(uint32_t const h) const
			{
				uint32_t const p = H[h & slotmask];
				return p != unused() && getNumber(p) == h;
			}

			std::pair<uint64_t, uint64_t> getEntry(uint32_t const h) const
			{
				if (!hasEntry(h))
				{
					assert(!"CircularHash::getEntry: no entry for hash");
					std::abort();
				}
				uint64_t const p = H[h & slotmask];
				return std::pair<uint64_t, uint64_t>((p + 8) & ringmask, getNumber(p + 4));
			}

			uint8_t const * getEntryData(std::pair<uint64_t, uint64_t> const & P, tarvic::autoarray::AutoArray<uint8_t> & copy) const
			{
				uint64_t const d = P.first;
				uint64_t const L = P.second;
				if (d + L <= ringsize)
					return B.begin() + d;
				if (copy.size() < L)
					copy = tarvic::autoarray::AutoArray<uint8_t>(L, false);
				uint64_t const first = ringsize - d;
				std::copy(B.begin() + d, B.begin() + ringsize, copy.begin());
				std::copy(B.begin(), B.begin() + (L - first), copy.begin() + first);
				return copy.begin();
			}

			void eraseEntry(uint32_t const h)
			{
				uint32_t const slot = h & slotmask;
				if (H[slot] != unused())
				{
					starts.setBitQuick(H[slot], false);
					H[slot] = unused();
				}
			}

			bool flush()
			{
				while (starts.hasNext1())
					if (!overflowEntry(starts.next1(0)))
						return false;
				return true;
			}

			// the ring size of a table of slots entries of bytesPerSlot bytes each (a power of two)
			static uint64_t checkedRingSize(uint64_t const slots, uint32_t const bytesPerSlot)
			{
				uint64_t const want = slots * std::max<uint64_t>(bytesPerSlot, 1);
				uint64_t r = 1;
				while (r < want)
					r <<= 1;
				if (r >= (static_cast<uint64_t>(1) << 32))
					tooBig();
				return r;
			}

			private:
			void putBytes(uint8_t const * p, uint64_t n)
			{
				while (n)
				{
					uint64_t const piece = std::min<uint64_t>(n, ringsize - writepos);
					std::memcpy(B.begin() + writepos, p, piece);
					p += piece;
					n -= piece;
					writepos = static_cast<uint32_t>((writepos + piece) & ringmask);
				}
			}

			[[noreturn]] static void tooBig()
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "CircularHash: table size is too big." << std::endl;
				se.finish();
				throw se;
			}

			static uint64_t checkedSlots(uint32_t const hashbits)
			{
				if (hashbits >= 32)
					tooBig();
				return static_cast<uint64_t>(1) << hashbits;
			}

		};
	}
}
#endif
