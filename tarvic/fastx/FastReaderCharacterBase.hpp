/*
 * FastReaderCharacterBase: what the character sources of the FASTA record reader share: the
 * unread part [pc, pe) of the current chunk, the count of bytes delivered, and the byte-wise
 * access over the source's fill() (derived_type::fill refills the chunk when it is used up and
 * returns false at the end of the input).
 */
#ifndef TARVIC_FASTX_FASTREADERCHARACTERBASE_HPP
#define TARVIC_FASTX_FASTREADERCHARACTERBASE_HPP
#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		template<typename derived_type>
		struct FastReaderCharacterBase
		{
			uint8_t const * pc = nullptr;
			uint8_t const * pe = nullptr;
			uint64_t c = 0;

			// counts n bytes taken from [pc, pe)
			void consume(uint64_t const n) { c += n; }

			// the next byte (0 to 255), or -1 at the end of the input
			int getNextCharacter()
			{
				if (!static_cast<derived_type *>(this)->fill())
					return -1;
				++c;
				return *pc++;
			}

			// bytes delivered so far
			uint64_t getC() const { return c; }
		};
	}
}
#endif
