/*
 * BamAlignmentDecoder: the abstract reader of alignments, one record at a time.
 *
 * readAlignment() returns true when getAlignment() holds a new record, false at the end of the
 * input (and ever after). The record belongs to the reader and stays valid until the next read;
 * keep a copy with sclone()/copyFrom(). putback() makes the next readAlignment() deliver the
 * current record again (with putrank and without delayPutRank it gets the same rank again).
 * With putrank every record gets the rank tag "ZR" (its 0-based number in
 * the input; an existing ZR field is replaced); with delayPutRank the caller calls putRank().
 *
 * readAlignmentGz() frames one BAM record from a byte stream. It throws a TarvicException for a
 * record cut short (also for 1-3 bytes after the last record), a block size beyond the format's
 * limit, and, when validating, a record that fails the structural check ("Invalid alignment: ").
 * A record in the standard long-CIGAR form (placeholder CIGAR, real CIGAR in CG:B:I) is
 * returned with its real CIGAR (BamAlignment::convertStandardBigCigar). FLAG bit 0x8000 written
 * by other tools is kept as a flag bit (resolveFlagBit8000 says how it is told from this
 * library's long-CIGAR form).
 *
 * Framing only: setFrameOnly() asks a decoder to hand out records framed but neither checked nor
 * converted, so that the caller can do both elsewhere (on another thread, say) with
 * finishRecord(record, header, validate), exactly as the decoder would have. It returns false
 * when the decoder cannot (it then goes on checking and converting records itself); the decoders
 * of BAM byte streams can.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTDECODER_HPP
#define TARVIC_ALNIO_BAMALIGNMENTDECODER_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cstdint>
#include <limits>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentDecoder
		{
			typedef BamAlignmentDecoder this_type;

			protected:
			bool putbackflag;
			BamAlignment alignment;
			uint64_t rank;
			bool putrank;
			bool validate;
			bool frameOnly;

			public:
			explicit BamAlignmentDecoder(bool const rputrank = false)
			: putbackflag(false), alignment(), rank(0), putrank(rputrank), validate(true), frameOnly(false) {}
			virtual ~BamAlignmentDecoder() {}

			virtual bool readAlignmentInternal(bool const delayPutRank = false) = 0;
			virtual BamAlignment const & getAlignment() const { return alignment; }
			virtual BamAlignment & getAlignment() { return alignment; }
			virtual BamHeader const & getHeader() const = 0;

			bool readAlignment(bool const delayPutRank = false)
			{
				if (putbackflag)
				{
					putbackflag = false;
					// putback() stepped the counter back: give the record its rank again, so that
					// re-delivery without delayPutRank does not hand the same rank to the next record
					if (putrank && !delayPutRank)
						putRank();
					return true;
				}
				return readAlignmentInternal(delayPutRank);
			}

			void putback()
			{
				putbackflag = true;
				if (putrank)
					rank -= 1;
			}

			void putRank()
			{
				uint64_t const r = rank++;
				if (putrank)
					getAlignment().putRank("ZR", r);
			}

			uint64_t getRank() const { return rank; }

			BamAlignmentDecoder * disableValidation()
			{
				validate = false;
				return this;
			}

			bool isValidating() const { return validate; }

			// true when records are handed out framed only (see the comment at the top)
			virtual bool setFrameOnly() { return false; }

			[[noreturn]] static void throwTruncatedLength(unsigned int const got)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Invalid alignment (EOF in alignment block length field after " << got << " of 4 bytes)" << std::endl;
				se.finish();
				throw se;
			}

			[[noreturn]] static void throwTruncatedBlock(uint64_t const blocksize)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Invalid alignment (EOF in alignment block of length " << blocksize << ")" << std::endl;
				se.finish();
				throw se;
			}

			[[noreturn]] static void throwBlockSize(uint64_t const blocksize)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Invalid alignment (block size " << blocksize << " exceeds the BAM limit)" << std::endl;
				se.finish();
				throw se;
			}

			template<typename stream_type>
			static bool readAlignmentGz(stream_type & in, BamAlignment & alignment, BamHeader const * header = nullptr, bool const validate = true,
				bool const finish = true)
			{
				// the length field in one stream read rather than byte by byte
				uint8_t L[4];
				in.read(reinterpret_cast<char *>(&L[0]), 4);
				unsigned int const lengthBytes = static_cast<unsigned int>(in.gcount());
				if (lengthBytes < 4)
				{
					if (lengthBytes == 0)
						return false;
					throwTruncatedLength(lengthBytes);
				}
				uint32_t const blocksize = static_cast<uint32_t>(L[0]) | (static_cast<uint32_t>(L[1]) << 8)
					| (static_cast<uint32_t>(L[2]) << 16) | (static_cast<uint32_t>(L[3]) << 24);
				if (blocksize > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
					throwBlockSize(blocksize);

				uint64_t const got = BamAlignment::readSized(in, alignment.data, blocksize, false);
				if (got != blocksize)
					throwTruncatedBlock(blocksize);
				alignment.recordLength = blocksize;

				if (finish)
					finishRecord(alignment, header, validate);
				return true;
			}

			/*
			 * FLAG bit 0x8000 in a record read from a file. In memory this library uses the bit to
			 * mark its long-CIGAR form: the bin field then holds the high 16 bits of the CIGAR
			 * count. Other tools write the bit as an ordinary flag bit over an ordinary bin. The
			 * record's own evidence decides: with the bit set and a bin field other than 0, the
			 * record is in the long-CIGAR form only when it passes the structural check read that
			 * way and fails it read the standard way; otherwise it is a standard record, and its bin
			 * field is set to 0, so that the long-form reading of the count is the standard one.
			 * The flag bit is kept; the BAM writers compute the bin of such a record again.
			 */
			static void resolveFlagBit8000(BamAlignment & alignment)
			{
				uint8_t * D = alignment.data.begin();
				if (alignment.recordLength < 32 || !(BamAlignmentDecoderBase::getFlags(D) & TARVIC_ALNIO_FCIGAR32))
					return;
				uint16_t const bin = static_cast<uint16_t>(BamAlignmentDecoderBase::getBin(D));
				if (!bin)
					return;
				BamAlignmentEncoderBase::putLESingle<uint16_t>(D, 10, 0);
				if (alignment.valid().validity == validity_ok)
					return;
				BamAlignmentEncoderBase::putLESingle<uint16_t>(D, 10, bin);
				if (alignment.valid().validity == validity_ok)
					return;
				// neither reading passes: the standard one, so that the check names its fault
				BamAlignmentEncoderBase::putLESingle<uint16_t>(D, 10, 0);
			}

			// checks (with validate) and converts a framed record
			static void finishRecord(BamAlignment & alignment, BamHeader const * header, bool const validate)
			{
				resolveFlagBit8000(alignment);
				if (validate)
				{
					checkRecord(alignment, header);
					if (alignment.convertStandardBigCigar())
						checkRecord(alignment, header);
				}
				else
					alignment.convertStandardBigCigar();
			}

			static void checkRecord(BamAlignment const & alignment, BamHeader const * header)
			{
				BamAlignmentValidityResult const r = header ? alignment.valid(*header) : alignment.valid();
				if (r.validity != validity_ok)
					BamAlignment::throwInvalid(r);
			}
		};
	}
}
#endif
