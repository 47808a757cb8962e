/*
 * GCContent: a window of k bases sliding along a sequence held in memory, with the counts of the
 * bases inside it by class (mapChar: A 0, C 1, G 2, T 3 in either case, 4 for every other byte).
 *
 * GCContent(a, e, k) places the window over the first min(k, e - a) bases of [a, e); the
 * sequence is borrowed and must outlive the window. nextPos() moves it on by one base; once its
 * end has reached e, only its start moves on and the counts stay those of the last full window.
 * getPos() is the window's start offset, midPos() the offset of its middle (start + size / 2),
 * sum() the number of bases counted, getFrac() (C + G) / sum(), or 0.5 when nothing is counted.
 * Bases other than A, C, G and T count in the denominator only.
 */
#ifndef TARVIC_FASTX_GCCONTENT_HPP
#define TARVIC_FASTX_GCCONTENT_HPP

#include <tarvic/fastx/DNABaseCodes.hpp>

#include <algorithm>
#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		struct GCContent
		{
			private:
			char const * a;
			char const * e;
			uint64_t k;
			char const * c;
			char const * d;
			uint64_t counts[5];

			public:
			GCContent(char const * ra, char const * re, uint64_t const rk)
			: a(ra), e(re), k(rk), c(ra), d(ra + std::min<uint64_t>(rk, static_cast<uint64_t>(re - ra))), counts{0, 0, 0, 0, 0}
			{
				for (char const * p = c; p != d; ++p)
					counts[mapChar(*p)] += 1;
			}

			uint64_t getPos() const { return c - a; }
			uint64_t sum() const { return counts[0] + counts[1] + counts[2] + counts[3] + counts[4]; }
			uint64_t midPos() const { return getPos() + static_cast<uint64_t>(d - c) / 2; }

			void nextPos()
			{
				if (d != e)
				{
					counts[mapChar(*(c++))] -= 1;
					counts[mapChar(*(d++))] += 1;
				}
				else if (c != e)
					++c;
			}

			double getFrac() const
			{
				uint64_t const s = sum();
				if (!s)
					return 0.5;
				return static_cast<double>(counts[1] + counts[2]) / static_cast<double>(s);
			}
		};
	}
}
#endif
