// CIGAR walks, clip lengths and base checks of BamAlignmentDecoderBase.
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			// the sum of the lengths of operation `take` met while the operations, walked from
			// the front (or the back), are among `walk`
			template<bool front>
			uint64_t clipSum(uint8_t const * D, bool const walkSoft, uint32_t const take)
			{
				uint64_t const n = BamAlignmentDecoderBase::getNCigar(D);
				uint64_t s = 0;
				for (uint64_t k = 0; k < n; ++k)
				{
					// The backward walk mirrors the index, so with n = 3 it visits 2, 1, 0. Since
					// k < n, the unsigned subtraction cannot wrap.
					uint64_t const i = front ? k : (n - 1 - k);
					uint32_t const op = BamAlignmentDecoderBase::getCigarFieldOp(D, i);
					// Hard clips are walked through in both modes because they lie outside soft
					// clips. For 5H3S90M from the front, the soft sum steps over 5H and gives 3,
					// while the hard sum stops at 3S and gives 5.
					bool const inWalk = op == TARVIC_ALNIO_CHARD_CLIP || (walkSoft && op == TARVIC_ALNIO_CSOFT_CLIP);
					if (!inWalk)
						break;
					if (op == take)
						s += BamAlignmentDecoderBase::getCigarFieldLength(D, i);
				}
				return s;
			}
		}

		uint64_t BamAlignmentDecoderBase::getFrontSoftClipping(uint8_t const * D) { return clipSum<true>(D, true, TARVIC_ALNIO_CSOFT_CLIP); }
		uint64_t BamAlignmentDecoderBase::getFrontHardClipping(uint8_t const * D) { return clipSum<true>(D, false, TARVIC_ALNIO_CHARD_CLIP); }
		uint64_t BamAlignmentDecoderBase::getBackSoftClipping(uint8_t const * D) { return clipSum<false>(D, true, TARVIC_ALNIO_CSOFT_CLIP); }
		uint64_t BamAlignmentDecoderBase::getBackHardClipping(uint8_t const * D) { return clipSum<false>(D, false, TARVIC_ALNIO_CHARD_CLIP); }

		// Only the one code TARVIC_ALNIO_CMATCH counts, and a record without CIGAR operations
		// gives false.
		bool BamAlignmentDecoderBase::traceHaveMatchOp(uint8_t const * D)
		{
			uint64_t const n = getNCigar(D);
			for (uint64_t i = 0; i < n; ++i)
				if (getCigarFieldOp(D, i) == TARVIC_ALNIO_CMATCH)
					return true;
			return false;
		}

		bool BamAlignmentDecoderBase::checkReadACGT(uint8_t const * D)
		{
			// Going through uint32_t keeps a length with its top bit set from being sign-extended
			// to 64 bits.
			uint64_t const n = static_cast<uint32_t>(getLseq(D));
			uint8_t const * s = getSeq(D);
			for (uint64_t i = 0; i < n / 2; ++i)
				if (!isDecodedACGTUnchecked(s[i] >> 4) || !isDecodedACGTUnchecked(s[i] & 0xF))
					return false;
			// For n = 5 the loop covers bytes 0 and 1, and the fifth base is the high nibble of
			// byte 2. The low nibble there is padding and must not be judged. An empty read
			// passes.
			if ((n & 1) && !isDecodedACGTUnchecked(s[n / 2] >> 4))
				return false;
			return true;
		}
	}
}
