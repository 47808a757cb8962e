/*
 * UInt<k>: a fixed block of k unsigned 64-bit words used as a bit array of 64 * k bits.
 *
 * Bit i lies in word i / 64 at mask 1 << (i % 64), least significant bit first (this is the
 * opposite of the bit order of tarvic::bitio). All bits are zero at construction.
 *
 * Calls: setBit(i, b) sets bit i to b; getBit(i) reads it; rank1(i) counts the one bits at
 * positions 0 to i inclusive; select1(r) gives the position of the one bit of zero-based rank r
 * (r must be below the number of one bits: a fatal assertion); popcnt(w) counts the one bits of
 * a word. Positions must be below 64 * k (not checked).
 */
#ifndef TARVIC_UINT_UINT_HPP
#define TARVIC_UINT_UINT_HPP

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdlib>

namespace tarvic
{
	namespace uint
	{
		template<unsigned int k>
		struct UInt
		{
			static constexpr unsigned int words = k;
			static constexpr uint64_t bits = 64ull * k;

			uint64_t A[k];

			UInt() : A() {}

			// counted in place: without a popcount instruction in the target, std::popcount
			// becomes a library call
			static unsigned int popcnt(uint64_t w)
			{
				w = w - ((w >> 1) & 0x5555555555555555ull);
				w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
				w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
				return static_cast<unsigned int>((w * 0x0101010101010101ull) >> 56);
			}

			void setBit(uint64_t const i, bool const b)
			{
				uint64_t const m = static_cast<uint64_t>(1) << (i & 63);
				if (b)
					A[i >> 6] |= m;
				else
					A[i >> 6] &= ~m;
			}

			bool getBit(uint64_t const i) const
			{
				return (A[i >> 6] >> (i & 63)) & 1;
			}

			// number of one bits at positions 0..i inclusive
			uint64_t rank1(uint64_t const i) const
			{
				uint64_t const w = i >> 6;
				uint64_t r = 0;
				for (uint64_t j = 0; j < w; ++j)
					r += popcnt(A[j]);
				unsigned int const o = i & 63;
				uint64_t const mask = (o == 63) ? ~static_cast<uint64_t>(0) : ((static_cast<uint64_t>(1) << (o + 1)) - 1);
				return r + popcnt(A[w] & mask);
			}

			// position of the one bit with zero-based rank r
			uint64_t select1(uint64_t r) const
			{
				unsigned int w = 0;
				while (w < k && r >= popcnt(A[w]))
					r -= popcnt(A[w++]);
				if (w == k)
				{
					assert(!"UInt::select1: rank does not exist");
					std::abort();
				}
				uint64_t v = A[w];
				uint64_t pos = 0;
				// halve the search window by the popcount of its lower half
				for (unsigned int h = 32; h; h >>= 1)
				{
					uint64_t const lowmask = (static_cast<uint64_t>(1) << h) - 1;
					unsigned int const c = popcnt(v & lowmask);
					if (r >= c)
					{
						r -= c;
						v >>= h;
						pos += h;
					}
				}
				uint64_t const p = static_cast<uint64_t>(w) * 64 + pos;
				assert(getBit(p));
				return p;
			}
		};
	}
}
#endif
