/*
 * BamPeeker: a one-record look-ahead over an alignment decoder (bound, not owned).
 *
 * getNext(record): when a record is held, it is handed to the argument and no record is held
 * any more; otherwise the decoder reads its next record, which is copied into the argument.
 * Returns false when the decoder is at its end (the argument is then unchanged).
 * peekNext(record): the record the next getNext will deliver, copied into the argument, and
 * kept held; false when the decoder is at its end.
 * Errors of the decoder (TarvicException) pass through; a record is held only when it was read
 * completely.
 */
#ifndef TARVIC_ALNIO_BAMPEEKER_HPP
#define TARVIC_ALNIO_BAMPEEKER_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoder.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct BamPeeker
		{
			private:
			BamAlignmentDecoder & decoder;
			BamAlignment peekAlgn;
			bool peekAlgnValid;

			public:
			explicit BamPeeker(BamAlignmentDecoder & rdecoder) : decoder(rdecoder), peekAlgn(), peekAlgnValid(false) {}

			bool getNext(BamAlignment & algn)
			{
				if (peekAlgnValid)
				{
					// the held copy is not needed afterwards: hand its storage over
					algn.swap(peekAlgn);
					peekAlgnValid = false;
					return true;
				}
				if (!decoder.readAlignment())
					return false;
				algn.copyFrom(decoder.getAlignment());
				return true;
			}

			bool peekNext(BamAlignment & algn)
			{
				if (!peekAlgnValid)
					peekAlgnValid = getNext(peekAlgn);
				if (!peekAlgnValid)
					return false;
				algn.copyFrom(peekAlgn);
				return true;
			}
		};
	}
}
#endif
