#include <tarvic/util/Primes16.hpp>

#include <vector>

namespace
{
	struct Primes16Table
	{
		uint32_t v[65536];

		Primes16Table()
		{
			// The 65,537th prime is 821,647; an odd-only sieve up to there (entry j stands
			// for 2j+1) yields the 65,536 odd primes from 3 on.
			uint64_t const limit = 821647;
			uint64_t const half = limit / 2 + 1;
			std::vector<bool> composite(half, false);
			uint64_t k = 0;
			for (uint64_t j = 1; j < half && k < 65536; ++j)
			{
				if (composite[j])
					continue;
				uint64_t const p = 2 * j + 1;
				v[k++] = static_cast<uint32_t>(p);
				for (uint64_t q = (p * p) / 2; q < half; q += p)
					composite[q] = true;
			}
		}
	};
}

tarvic::util::primes16_table_type & tarvic::util::primes16()
{
	static Primes16Table const table;
	return table.v;
}
