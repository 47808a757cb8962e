/*
 * BitVectorTemplate: a plain bit vector of n bits over 64-bit words, all zero at construction,
 * in the bit order of tarvic::bitio (bit 0 is the most significant bit of word 0). Not
 * synchronised.
 *
 * BitVectorTemplate(n, pad): ceil(n / 64) + pad words. set(i, b), get(i), operator[](i): bit i
 * (i < n is the caller's duty). size(): n. wordCount(), getWords(): the word array.
 */
#ifndef TARVIC_BITIO_BITVECTORTEMPLATE_HPP
#define TARVIC_BITIO_BITVECTORTEMPLATE_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/bitio/getBit.hpp>
#include <tarvic/bitio/putBit.hpp>

#include <cstdint>
#include <memory>

namespace tarvic
{
	namespace bitio
	{
		template<typename _word_type = uint64_t>
		struct BitVectorTemplate
		{
			typedef _word_type word_type;
			typedef BitVectorTemplate<word_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			static_assert(sizeof(word_type) == 8, "bit vectors are built over 64-bit words");

			protected:
			uint64_t n;
			tarvic::autoarray::AutoArray<word_type> A;

			public:
			explicit BitVectorTemplate(uint64_t const rn = 0, uint64_t const pad = 0) : n(rn), A((rn + 63) / 64 + pad) {}
			virtual ~BitVectorTemplate() {}

			uint64_t size() const { return n; }
			uint64_t wordCount() const { return A.size(); }
			word_type * getWords() { return A.begin(); }
			word_type const * getWords() const { return A.begin(); }

			bool get(uint64_t const i) const { return getBit(A.begin(), i); }
			bool operator[](uint64_t const i) const { return get(i); }
			void set(uint64_t const i, bool const b) { putBit(A.begin(), i, b); }
		};

		typedef BitVectorTemplate<uint64_t> BitVector;
	}
}
#endif
