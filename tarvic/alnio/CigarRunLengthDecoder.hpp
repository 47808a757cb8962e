/*
 * CigarRunLengthDecoder: walks the CIGAR words of an encoded record one operation at a time.
 * peekNext/getNext give (operation code, length) and false when no word is left; getNext then
 * advances. The decoder points into the record, which must outlive it.
 */
#ifndef TARVIC_ALNIO_CIGARRUNLENGTHDECODER_HPP
#define TARVIC_ALNIO_CIGARRUNLENGTHDECODER_HPP

#include <tarvic/alnio/DecoderBase.hpp>

#include <cstdint>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		struct CigarRunLengthDecoder
		{
			typedef std::pair<uint32_t, uint32_t> pair_type;

			uint8_t const * cigar;
			uint64_t left;

			CigarRunLengthDecoder(uint8_t const * rcigar, uint64_t const n) : cigar(rcigar), left(n) {}

			bool peekNext(pair_type & P) const
			{
				if (!left)
					return false;
				uint32_t const w = static_cast<uint32_t>(DecoderBase::getLEInteger(cigar, 4));
				P = pair_type(w & 0xF, w >> 4);
				return true;
			}

			bool getNext(pair_type & P)
			{
				if (!peekNext(P))
					return false;
				cigar += 4;
				left -= 1;
				return true;
			}
		};
	}
}
#endif
