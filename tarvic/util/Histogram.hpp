/*
 * Histogram: counts per unsigned 64-bit value. Values below the number of direct cells given at
 * construction are counted in a memory-accounted array, all others in an ordered map.
 *
 * operator()(v) counts v once; merge(o) adds o's counts; get() gives every counted value with
 * its count, ascending by value (values never counted do not appear). Copying copies the counts.
 */
#ifndef TARVIC_UTIL_HISTOGRAM_HPP
#define TARVIC_UTIL_HISTOGRAM_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <cstdint>
#include <map>

namespace tarvic
{
	namespace util
	{
		struct Histogram
		{
			private:
			std::map<uint64_t, uint64_t> all;
			tarvic::autoarray::AutoArray<uint64_t> low;

			public:
			explicit Histogram(uint64_t const directcells = 0) : all(), low(directcells, true) {}
			Histogram(Histogram const & o) : all(o.all), low(o.low.clone()) {}
			Histogram & operator=(Histogram const & o)
			{
				if (this != &o)
				{
					all = o.all;
					low = o.low.clone();
				}
				return *this;
			}

			void operator()(uint64_t const v)
			{
				if (v < low.size())
					low[v] += 1;
				else
					all[v] += 1;
			}

			void add(uint64_t const v, uint64_t const count)
			{
				if (!count)
					return;
				if (v < low.size())
					low[v] += count;
				else
					all[v] += count;
			}

			void merge(Histogram const & o)
			{
				for (uint64_t i = 0; i < o.low.size(); ++i)
					add(i, o.low[i]);
				for (auto const & P : o.all)
					add(P.first, P.second);
			}

			std::map<uint64_t, uint64_t> get() const
			{
				std::map<uint64_t, uint64_t> M = all;
				for (uint64_t i = 0; i < low.size(); ++i)
					if (low[i])
						M[i] += low[i];
				return M;
			}
		};
	}
}
#endif
