/*
 * ERank222BTemplate: rank in constant time and select by bisection over a bit array that it does
 * not own (bit order of tarvic::bitio: position 0 is the most significant bit of word 0).
 *
 * The directory has one 64-bit count per superblock of 65536 bits (the one bits before it) and
 * one 16-bit count per 64-bit word (the one bits before it inside its superblock). It must be
 * rebuilt (init) after the bits change; the word array must outlive the object.
 *
 * ERank222BTemplate(words, n) / init(words, n): n must be a multiple of 64, otherwise a
 * std::runtime_error "Rank::ERank222BTemplate: n is not multiple of miniblock size 64." is thrown.
 * rankm1(i): the one bits at positions below i (i < n).
 * select1(k): the position of the one bit of rank k (from 0), or n when there is none.
 */
#ifndef TARVIC_RANK_ERANK222BTEMPLATE_HPP
#define TARVIC_RANK_ERANK222BTEMPLATE_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/rank/ERankBase.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace tarvic
{
	namespace rank
	{
		template<typename data_type = uint64_t>
		struct ERank222BTemplate : public ERankBase
		{
			static_assert(sizeof(data_type) == 8, "ERank222BTemplate works on 64-bit words");

			typedef ERank222BTemplate<data_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			static uint64_t const sbbitwidth = 16;
			static uint64_t const mbbitwidth = 6;
			static uint64_t const sbsize = 1ull << sbbitwidth;
			static uint64_t const mbsize = 1ull << mbbitwidth;
			static uint64_t const mbpersb = sbsize / mbsize;

			data_type const * words;
			uint64_t n;
			uint64_t numsuper;
			uint64_t nummini;
			tarvic::autoarray::AutoArray<uint64_t> S;
			tarvic::autoarray::AutoArray<uint16_t> M;

			ERank222BTemplate(data_type const * rwords, uint64_t const rn) : words(nullptr), n(0), numsuper(0), nummini(0)
			{
				init(rwords, rn);
			}
			ERank222BTemplate(ERank222BTemplate const &) = delete;
			ERank222BTemplate & operator=(ERank222BTemplate const &) = delete;

			void init(data_type const * rwords, uint64_t const rn)
			{
				if (rn % mbsize)
					throw std::runtime_error("Rank::ERank222BTemplate: n is not multiple of miniblock size 64.");

				words = rwords;
				n = rn;
				numsuper = (n + sbsize - 1) / sbsize;
				nummini = (n + mbsize - 1) / mbsize;

				if (S.size() < numsuper)
					S = tarvic::autoarray::AutoArray<uint64_t>(numsuper, false);
				if (M.size() < nummini)
					M = tarvic::autoarray::AutoArray<uint16_t>(nummini, false);

				uint64_t c = 0;
				uint64_t base = 0;
				for (uint64_t i = 0; i < nummini; ++i)
				{
					if ((i % mbpersb) == 0)
					{
						S[i / mbpersb] = c;
						base = c;
					}
					M[i] = static_cast<uint16_t>(c - base);
					c += popcount8(words[i]);
				}
			}

			uint64_t rankm1(uint64_t const i) const
			{
				return S[i >> sbbitwidth] + M[i >> mbbitwidth] + popcount8m1(words[i >> mbbitwidth], static_cast<unsigned int>(i & (mbsize - 1)));
			}

			uint64_t select1(uint64_t const k) const
			{
				if (!numsuper)
					return n;

				uint64_t const a = k + 1;

				// last superblock whose count is below a
				uint64_t lo = 0, hi = numsuper;
				while (hi - lo > 1)
				{
					uint64_t const mid = lo + (hi - lo) / 2;
					if (S[mid] < a)
						lo = mid;
					else
						hi = mid;
				}
				uint64_t const sb = lo;
				uint64_t const as = a - S[sb];

				// last word of that superblock whose count is below what is left
				lo = sb * mbpersb;
				hi = std::min(nummini, (sb + 1) * mbpersb);
				while (hi - lo > 1)
				{
					uint64_t const mid = lo + (hi - lo) / 2;
					if (M[mid] < as)
						lo = mid;
					else
						hi = mid;
				}
				uint64_t const w = lo;
				uint64_t const am = as - M[w];
				data_type const word = words[w];

				if (am > popcount8(word))
					return n;

				// smallest p with popcount8(word, p) == am
				unsigned int plo = 0, phi = 63;
				while (plo < phi)
				{
					unsigned int const mid = plo + (phi - plo) / 2;
					if (popcount8(word, mid) < am)
						plo = mid + 1;
					else
						phi = mid;
				}
				return w * mbsize + plo;
			}
		};

		typedef ERank222BTemplate<uint64_t> ERank222B;
	}
}
#endif
