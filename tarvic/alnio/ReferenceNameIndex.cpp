/*
 * Finds reference ids by name in an open-addressing hash table with linear probing. The
 * constructor joins the names into one pool, and slots hold just ids, so each probe compares bytes
 * through the offsets. A repeated name shares one flagged slot, and lookup answers -1 for it as
 * for an unknown name.
 */
#include <tarvic/alnio/ReferenceNameIndex.hpp>
#include <tarvic/hashing/EvaHash.hpp>

#include <cstring>

namespace tarvic
{
	namespace alnio
	{
		ReferenceNameIndex::ReferenceNameIndex(std::vector<Chromosome> const & chromosomes)
		: pool(), offsets(), slots(), mask(0), repeated(-1)
		{
			uint64_t total = 0;
			for (auto const & c : chromosomes)
				total += c.name.size();
			pool.reserve(total);
			offsets.reserve(chromosomes.size() + 1);
			offsets.push_back(0);
			for (auto const & c : chromosomes)
			{
				pool += c.name;
				offsets.push_back(pool.size());
			}

			// A power of two lets mask replace a modulo. At least twice the name count keeps empty
			// slots, which end every probe: 5 names give 16 slots.
			uint64_t n = 2;
			while (n < 2 * chromosomes.size())
				n *= 2;
			slots.assign(n, empty);
			mask = n - 1;
			// BAM holds at most 2^31-1 references, so an index never reaches the ambiguous bit
			for (uint32_t id = 0; id < chromosomes.size(); ++id)
			{
				char const * a = pool.data() + offsets[id];
				uint64_t const len = offsets[id + 1] - offsets[id];
				uint64_t s = hashName(a, len) & mask;
				while (slots[s] != empty && !equals(slots[s] & ~ambiguous, a, len))
					s = (s + 1) & mask;
				if (slots[s] == empty)
					slots[s] = id;
				else
				{
					// The slot keeps the first id, while repeated keeps the id of the earliest
					// duplicate: names a, b, a, b set it to 2.
					slots[s] |= ambiguous;
					if (repeated < 0)
						repeated = id;
				}
			}
		}

		uint64_t ReferenceNameIndex::hashName(char const * a, uint64_t const n)
		{
			return tarvic::hashing::EvaHash::hash(reinterpret_cast<uint8_t const *>(a), static_cast<uint32_t>(n), 0x9e3779b9u);
		}

		bool ReferenceNameIndex::equals(uint32_t const id, char const * a, uint64_t const n) const
		{
			uint64_t const o = offsets[id];
			return offsets[id + 1] - o == n && std::memcmp(pool.data() + o, a, n) == 0;
		}

		int64_t ReferenceNameIndex::lookup(char const * a, char const * e) const
		{
			uint64_t const n = static_cast<uint64_t>(e - a);
			for (uint64_t s = hashName(a, n) & mask; slots[s] != empty; s = (s + 1) & mask)
				if (equals(slots[s] & ~ambiguous, a, n))
					return (slots[s] & ambiguous) ? -1 : static_cast<int64_t>(slots[s]);
			return -1;
		}
	}
}
