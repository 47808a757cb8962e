/*
 * Holds the parts of record encoding that need no templates. The throw helpers serve the encoding
 * templates of the class, which call them for a name, MAPQ, flag value or base that the format
 * cannot hold. encodeAlignment here takes SAM-like text, turns it into operations, pointers and
 * lengths and hands them to the iterator form, which writes the record. encodeStandardBigCigar
 * works on a finished record and rebuilds it for storage in a file.
 */
#include <tarvic/alnio/BamAlignmentEncoderBase.hpp>
#include <tarvic/util/stringFunctions.hpp>

namespace tarvic
{
	namespace alnio
	{
		void BamAlignmentEncoderBase::throwInvalidSymbol(char const c)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "BamAlignmentEncoderBase::encodeSeq: " << c << " is not a valid BAM symbol" << std::endl;
			se.finish();
			throw se;
		}

		void BamAlignmentEncoderBase::throwInvalidName(char const * name, uint32_t const namelen)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "BamAlignmentEncoderBase::encodeAlignment(): name " << tarvic::util::stringFunctions::quoteForMessage(name, namelen)
				<< " is invalid (cannot be stored in a BAM file)" << std::endl;
			se.finish();
			throw se;
		}

		void BamAlignmentEncoderBase::throwNameTooLong(char const * name, uint32_t const namelen)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "BamAlignmentEncoderBase::encodeAlignment: name \"" << tarvic::util::stringFunctions::quoteForMessage(name, namelen)
				<< "\"  is too long " << namelen << std::endl;
			se.finish();
			throw se;
		}

		// MAPQ has 8 bits, between the bin and the name length in one 32-bit word.
		void BamAlignmentEncoderBase::throwMapQ(uint32_t const mapq)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "BamAlignmentEncoderBase::encodeAlignment: mapq " << mapq << " out of range" << std::endl;
			se.finish();
			throw se;
		}

		void BamAlignmentEncoderBase::throwFlags(uint32_t const flags)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "BamAlignmentEncoderBase::encodeAlignment: flags " << flags << " out of range" << std::endl;
			se.finish();
			throw se;
		}

		bool BamAlignmentEncoderBase::encodeStandardBigCigar(uint8_t const * D, uint64_t const n, buffer_type & out)
		{
			typedef BamAlignmentDecoderBase dec;
			uint32_t const flags = dec::getFlags(D);
			if (!(flags & TARVIC_ALNIO_FCIGAR32))
				return false;

			uint64_t const ncigar = dec::getNCigar(D);
			uint64_t const reflen = dec::getReferenceLength(D);
			int64_t const pos = dec::getPos(D);
			// Computed anew from the position, since in memory the bin field holds the high half
			// of the count or 0. An unmapped record with a position counts as one base long.
			int64_t bin;
			if (flags & TARVIC_ALNIO_FUNMAP)
				bin = (pos < 0) ? BamAlignmentReg2Bin::reg2bin(-1, 0) : BamAlignmentReg2Bin::reg2bin(pos, pos + 1);
			else
				bin = BamAlignmentReg2Bin::reg2bin(pos, pos + static_cast<int64_t>(reflen));

			if (ncigar < (1u << 16))
			{
				// FLAG bit 0x8000 as an ordinary flag bit (from another tool): the record as it is,
				// its bin (0 in memory) computed again
				out.reset();
				out.put(D, n);
				putLESingle<uint16_t>(out.begin(), 10, static_cast<uint16_t>(bin & 0xFFFF));
				return true;
			}
			uint32_t const lseq = static_cast<uint32_t>(dec::getLseq(D));

			uint64_t const precigar = dec::getNumPreCigarBytes(D);
			uint64_t const cigarbytes = dec::getNumCigarBytes(D);
			// Bases, qualities and the existing aux fields.
			uint64_t const postcigar = n - precigar - cigarbytes;
			out.reset();
			// The result is 16 bytes longer than the record: 8 for the two placeholder operations,
			// 8 for the CG tag, its types and its count.
			out.reserveMore(precigar + 8 + postcigar + 8 + cigarbytes);

			out.put(D, 8);
			putLE<buffer_type, uint32_t>(out, (static_cast<uint32_t>(bin & 0xFFFF) << 16) | (dec::getBinMQNL(D) & 0xFFFFu));
			putLE<buffer_type, uint32_t>(out, ((flags & ~static_cast<uint32_t>(TARVIC_ALNIO_FCIGAR32)) << 16) | 2u);
			// Sequence length, mate fields, template length and name are taken over unchanged.
			out.put(D + 16, precigar - 16);
			// An operation is its length shifted by 4 bits plus its code: 100 bases give 100 * 16
			// + 4 = 1604.
			putLE<buffer_type, uint32_t>(out, (lseq << 4) | TARVIC_ALNIO_CSOFT_CLIP);
			putLE<buffer_type, uint32_t>(out, (static_cast<uint32_t>(reflen) << 4) | TARVIC_ALNIO_CREF_SKIP);
			out.put(D + precigar + cigarbytes, postcigar);
			out.put('C');
			out.put('G');
			out.put('B');
			out.put('I');
			putLE<buffer_type, uint32_t>(out, static_cast<uint32_t>(ncigar));
			out.put(D + precigar, cigarbytes);
			return true;
		}

		void BamAlignmentEncoderBase::encodeAlignment(
			buffer_type & buffer, BamSeqEncodeTable const & seqenc,
			std::string const & name,
			int32_t const refid, int32_t const pos, uint32_t const mapq, uint32_t const flags,
			std::string const & cigar,
			int32_t const nextrefid, int32_t const nextpos, uint32_t const tlen,
			std::string const & seq, std::string const & qual,
			uint8_t const qualoffset, bool const resetBuffer)
		{
			std::vector<CigarStringParserBase::cigar_operation> const ops = CigarStringParserBase::parseCigarString(cigar);
			if (seq.size() > std::numeric_limits<int32_t>::max())
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BamAlignmentEncoderBase::encodeAlignment: sequence of length " << seq.size() << " is too long" << std::endl;
				se.finish();
				throw se;
			}
			// "*": no qualities, stored as 0xFF bytes (a character of code qualoffset - 1)
			// "*" as sequence: none stored
			uint64_t const seqlen = (seq == "*") ? 0 : seq.size();
			std::string filler;
			char const * q = qual.c_str();
			// Tested before the length, so the quality * of a one-base read means none known, not
			// the value 9 it would have with offset 33.
			if (qual == "*")
			{
				// The encoder subtracts qualoffset again: with 33 the filler is 32, and 32 - 33
				// leaves 0xFF in a byte.
				filler.assign(seqlen, static_cast<char>(static_cast<uint8_t>(qualoffset - 1)));
				q = filler.c_str();
			}
			else if (qual.size() != seqlen)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BamAlignmentEncoderBase::encodeAlignment: quality string of length " << qual.size()
					<< " does not match sequence of length " << seqlen << std::endl;
				se.finish();
				throw se;
			}
			char const * const cname = name.c_str();
			// Capping the length keeps a huge name too long; a plain cast would turn 4294967301
			// into 5.
			encodeAlignment(buffer, seqenc, cname, static_cast<uint32_t>(std::min<uint64_t>(name.size(), std::numeric_limits<uint32_t>::max())),
				refid, pos, mapq, flags, ops.begin(), static_cast<uint32_t>(ops.size()),
				nextrefid, nextpos, tlen, seq.c_str(), static_cast<uint32_t>(seqlen), q, qualoffset, resetBuffer);
		}
	}
}
