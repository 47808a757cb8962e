/*
 * SimpleHashMap: a power-of-two open-addressing map from unsigned keys to unsigned values.
 *
 * A key's probe sequence starts at its hash (SimpleHashMapHashCompute) AND mask and moves by an
 * odd step primes16()[k AND 0xFFFF], so it visits every slot once before it returns to its
 * start. The key with all bits set (unused()) marks an empty slot and cannot be stored.
 *
 * SimpleHashMap(slotBits): 2^slotBits empty slots. SimpleHashMap(): no slots (a target for a
 *   copy only: every insert into it fails as a full table).
 * insert(k, v): stores v for k, replacing an earlier value. Throws a TarvicException when the
 *   table is full; the map is then unchanged.
 * contains(k[, out]): true when k is stored (its value written to out).
 * get(k): the value of k; throws a TarvicException when k is not stored.
 * extendInternal(logadd): rehashes into 2^(slotBits + logadd) slots (logadd >= 1).
 * uclone(): an owning deep copy. begin()/end(): all slots, empty ones included.
 *
 * Inserts of different keys may run on several threads at once (slots are claimed with a
 * compare-and-swap on the key); extendInternal and uclone must run alone.
 */
#ifndef TARVIC_UTIL_SIMPLEHASHMAP_HPP
#define TARVIC_UTIL_SIMPLEHASHMAP_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/util/Primes16.hpp>
#include <tarvic/util/SimpleHashMapConstants.hpp>
#include <tarvic/util/SimpleHashMapHashCompute.hpp>
#include <tarvic/util/SimpleHashMapKeyPrint.hpp>

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarvic
{
	namespace util
	{
		// One slot: the key (unused() when empty) and its value.
		template<typename key_type, typename value_type>
		struct SimpleHashMapSlot
		{
			std::atomic<key_type> first;
			std::atomic<value_type> second;

			SimpleHashMapSlot() : first(SimpleHashMapConstants<key_type>::unused()), second(0) {}
		};

		// Slots are set up by their constructor; the array's erase step leaves them alone.
		template<typename slot_type>
		struct SimpleHashMapSlotErase
		{
			static void erase(slot_type *, uint64_t) {}
		};

		template<typename _key_type, typename _value_type>
		struct SimpleHashMap : public SimpleHashMapConstants<_key_type>
		{
			typedef _key_type key_type;
			typedef _value_type value_type;
			typedef SimpleHashMapConstants<key_type> base_type;
			typedef SimpleHashMap<key_type, value_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;
			typedef SimpleHashMapSlot<key_type, value_type> pair_type;
			typedef tarvic::autoarray::AutoArray<pair_type, tarvic::autoarray::alloc_type_cxx, SimpleHashMapSlotErase<pair_type> > array_type;

			protected:
			unsigned int slotBits;
			uint64_t hashsize;
			uint64_t hashmask;
			std::atomic<uint64_t> fill;
			array_type H;

			uint64_t hash(key_type const v) const
			{
				return SimpleHashMapHashCompute<key_type>::hash(v) & hashmask;
			}

			uint64_t displace(uint64_t const p, key_type const v) const
			{
				return (p + primes16()[static_cast<uint64_t>(v) & 0xFFFFull]) & hashmask;
			}

			public:
			SimpleHashMap() : slotBits(0), hashsize(0), hashmask(0), fill(0), H() {}

			explicit SimpleHashMap(unsigned int const rslotbits)
			: slotBits(rslotbits), hashsize(uint64_t(1) << slotBits), hashmask(hashsize - 1), fill(0), H(hashsize, false)
			{
				TARVIC_FATAL_ASSERT(rslotbits < 64);
			}

			SimpleHashMap(SimpleHashMap const &) = delete;
			SimpleHashMap & operator=(SimpleHashMap const &) = delete;

			virtual ~SimpleHashMap() {}

			unsigned int getSlotBits() const { return slotBits; }
			uint64_t getTableSize() const { return hashsize; }
			uint64_t size() const { return fill.load(); }
			double loadFactor() const { return hashsize ? static_cast<double>(fill.load()) / static_cast<double>(hashsize) : 1.0; }

			pair_type * begin() { return H.begin(); }
			pair_type * end() { return H.end(); }
			pair_type const * begin() const { return H.begin(); }
			pair_type const * end() const { return H.end(); }

			void insert(key_type const v, value_type const w)
			{
				// storing the empty marker would make the slot look free again
				TARVIC_FATAL_ASSERT(v != base_type::unused());

				if (hashsize)
				{
					uint64_t const p0 = hash(v);
					uint64_t p = p0;
					do
					{
						key_type cur = H[p].first.load();
						if (cur == base_type::unused())
						{
							key_type expected = base_type::unused();
							if (H[p].first.compare_exchange_strong(expected, v))
							{
								fill += 1;
								H[p].second.store(w);
								return;
							}
							// another thread claimed the slot; it may have claimed it for v
							cur = expected;
						}
						if (cur == v)
						{
							H[p].second.store(w);
							return;
						}
						p = displace(p, v);
					} while (p != p0);
				}

				tarvic::exception::TarvicException lme;
				lme.getStream() << "SimpleHashMap::insert(): unable to insert, table is full." << std::endl;
				lme.finish();
				throw lme;
			}

			bool contains(key_type const v, value_type & r) const
			{
				if (!hashsize)
					return false;
				uint64_t const p0 = hash(v);
				uint64_t p = p0;
				do
				{
					key_type const cur = H[p].first.load();
					// the empty test comes first, so the reserved key itself is never found
					if (cur == base_type::unused())
						return false;
					if (cur == v)
					{
						r = H[p].second.load();
						return true;
					}
					p = displace(p, v);
				} while (p != p0);
				return false;
			}

			bool contains(key_type const v) const
			{
				value_type r;
				return contains(v, r);
			}

			value_type get(key_type const v) const
			{
				value_type r;
				if (!contains(v, r))
				{
					tarvic::exception::TarvicException lme;
					lme.getStream() << "SimpleHashMap::get() called for key ";
					SimpleHashMapKeyPrint<key_type>::printKey(lme.getStream(), v);
					lme.getStream() << " which is not contained." << std::endl;
					lme.finish();
					throw lme;
				}
				return r;
			}

			void extendInternal(unsigned int const logadd = 1)
			{
				TARVIC_FATAL_ASSERT(logadd >= 1);
				this_type O(slotBits + logadd);
				for (uint64_t i = 0; i < hashsize; ++i)
				{
					key_type const k = H[i].first.load();
					if (k != base_type::unused())
						O.insert(k, H[i].second.load());
				}
				slotBits = O.slotBits;
				hashsize = O.hashsize;
				hashmask = O.hashmask;
				fill.store(O.fill.load());
				H.swap(O.H);
			}

			unique_ptr_type uclone() const
			{
				unique_ptr_type O(new this_type);
				O->slotBits = slotBits;
				O->hashsize = hashsize;
				O->hashmask = hashmask;
				O->fill.store(fill.load());
				array_type NH(hashsize, false);
				for (uint64_t i = 0; i < hashsize; ++i)
				{
					NH[i].first.store(H[i].first.load());
					NH[i].second.store(H[i].second.load());
				}
				O->H.swap(NH);
				return O;
			}
		};
	}
}
#endif
