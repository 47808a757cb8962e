/*
 * IndexedBitVector: a bit vector (BitVectorTemplate, bit 0 the most significant bit of word 0)
 * that builds a rank and select directory on request.
 *
 * IndexedBitVector(n, pad): n bits in ceil(n / 64) + pad zeroed words. set(i) and erase(i) set
 * or clear bit i and return its previous value. setupIndex() builds the directory over all words
 * (word count times 64 bits); call it after the last change and before rankm1 and select1, which
 * forward to it (calling them without a directory is a programming error). Any change after
 * setupIndex leaves the directory stale until setupIndex is called again.
 */
#ifndef TARVIC_BITIO_INDEXEDBITVECTOR_HPP
#define TARVIC_BITIO_INDEXEDBITVECTOR_HPP

#include <tarvic/bitio/BitVectorTemplate.hpp>
#include <tarvic/rank/ERank222BTemplate.hpp>

#include <cassert>
#include <cstdint>
#include <memory>

namespace tarvic
{
	namespace bitio
	{
		struct IndexedBitVector : public BitVectorTemplate<uint64_t>
		{
			typedef BitVectorTemplate<uint64_t> base_type;
			typedef IndexedBitVector this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef tarvic::rank::ERank222B rank_type;

			std::unique_ptr<rank_type> R;

			explicit IndexedBitVector(uint64_t const rn = 0, uint64_t const pad = 0) : base_type(rn, pad) {}
			IndexedBitVector(IndexedBitVector const &) = delete;
			IndexedBitVector & operator=(IndexedBitVector const &) = delete;

			using base_type::set;

			bool set(uint64_t const i)
			{
				uint64_t & w = getWords()[i / 64];
				uint64_t const mask = static_cast<uint64_t>(1) << (63 - (i % 64));
				bool const old = (w & mask) != 0;
				w |= mask;
				return old;
			}

			bool erase(uint64_t const i)
			{
				uint64_t & w = getWords()[i / 64];
				uint64_t const mask = static_cast<uint64_t>(1) << (63 - (i % 64));
				bool const old = (w & mask) != 0;
				w &= ~mask;
				return old;
			}

			void setupIndex()
			{
				if (R)
					R->init(getWords(), wordCount() * 64);
				else
					R.reset(new rank_type(getWords(), wordCount() * 64));
			}

			uint64_t rankm1(uint64_t const i) const
			{
				assert(R);
				return R->rankm1(i);
			}

			uint64_t select1(uint64_t const k) const
			{
				assert(R);
				return R->select1(k);
			}
		};
	}
}
#endif
