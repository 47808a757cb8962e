/*
 * Holds the out-of-line operations on an encoded BAM record: decoding bases and qualities to text,
 * editing auxiliary fields, and swapping in a new sequence or CIGAR. Edits that cannot lengthen
 * the record work inside its array, and putRank also does so once there is room. The others
 * assemble bytes in a buffer and then install its storage together with the new recordLength.
 * These two members must always change together, because every walk over the auxiliary fields ends
 * at recordLength, not at the size of the array.
 */
#include <tarvic/alnio/BamAlignment.hpp>

#include <limits>
#include <sstream>

namespace tarvic
{
	namespace alnio
	{
		std::string BamAlignment::getRead() const
		{
			std::string s(static_cast<uint32_t>(getLseq()), ' ');
			BamAlignmentDecoderBase::decodeRead(D(), s.begin(), s.size());
			return s;
		}

		std::string BamAlignment::getQual() const
		{
			uint64_t const n = static_cast<uint32_t>(getLseq());
			uint8_t const * q = BamAlignmentDecoderBase::getQual(D());
			std::string s(n, ' ');
			// Wraps modulo 256: a stored 40 becomes 'I' (73), and 255, BAM's mark for missing
			// qualities, becomes a space (288 - 256 = 32).
			for (uint64_t i = 0; i < n; ++i)
				s[i] = static_cast<char>(q[i] + 33);
			return s;
		}

		// Compacts the auxiliary area in one pass: rp visits each field while wp marks the end of
		// those kept. With fields of 4, 7 and 4 bytes and the middle one matching, the third moves
		// down by 7 and recordLength drops by 7. The array keeps its size.
		void BamAlignment::removeAuxTag(char const * tag)
		{
			uint8_t * const D = data.begin();
			uint8_t * rp = BamAlignmentDecoderBase::getAux(D);
			uint8_t * wp = rp;
			uint8_t * const e = D + recordLength;
			while (rp < e)
			{
				uint64_t const l = BamAlignmentDecoderBase::getAuxLength(rp);
				if (!(rp[0] == static_cast<uint8_t>(tag[0]) && rp[1] == static_cast<uint8_t>(tag[1])))
				{
					// Source and target can overlap when the gap is shorter than the field, hence
					// memmove.
					if (wp != rp)
						std::memmove(wp, rp, l);
					wp += l;
				}
				rp += l;
			}
			recordLength = wp - D;
		}

		void BamAlignment::replaceSequence(BamSeqEncodeTable const & table, char const * seq, char const * qual, uint64_t const n,
			D_array_type & B)
		{
			if (n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BamAlignment::replaceSequence: a sequence of " << n << " bases does not fit a BAM record" << std::endl;
				se.finish();
				throw se;
			}
			uint64_t const lseq = static_cast<uint32_t>(getLseq());
			uint64_t const pre = getNumPreSeqBytes();
			uint64_t const post = getNumPostSeqBytes();
			buffer_type buffer(B, 0);
			// For n = 5 the new part takes 3 bytes of packed bases and 5 of qualities; post - lseq
			// is the length of the auxiliary fields alone.
			buffer.reserveMore(pre + (n + 1) / 2 + n + (post - lseq));
			buffer.put(data.begin(), pre);
			BamAlignmentEncoderBase::encodeSeq(buffer, table, seq, static_cast<uint32_t>(n));
			for (uint64_t i = 0; i < n; ++i)
				buffer.bufferPush(static_cast<uint8_t>(static_cast<uint8_t>(qual[i]) - 33));
			buffer.put(data.begin() + recordLength - (post - lseq), post - lseq);
			takeRecordFrom(buffer, B);
			// The copied prefix still carries the old sequence length, so it is corrected only
			// after the auxiliary bytes were located with it.
			putSeqLen(n);
		}

		void BamAlignment::putAuxString(std::string const & tag, std::string const & value)
		{
			// Filling starts at recordLength, so the new field lands directly behind the existing
			// ones.
			buffer_type buffer(data, recordLength);
			BamAlignmentEncoderBase::putAuxString(buffer, tag, value);
			recordLength = buffer.swapBuffer(data);
		}

		void BamAlignment::putAuxNumber(std::string const & tag, char const type, int const value)
		{
			buffer_type buffer(data, recordLength);
			BamAlignmentEncoderBase::putAuxNumber(buffer, tag, type, value);
			recordLength = buffer.swapBuffer(data);
		}

		void BamAlignment::putAuxNumberArray(std::string const & tag, std::vector<uint8_t> const & values)
		{
			buffer_type buffer(data, recordLength);
			BamAlignmentEncoderBase::putAuxNumberArray(buffer, tag, 'C', values);
			recordLength = buffer.swapBuffer(data);
		}

		// the field is written in place (B:C, 8 elements, most significant byte first, as
		// BamAlignmentEncoderBase::putRank writes it); the array doubles when it has no room
		void BamAlignment::putRank(char const * tag, uint64_t const rank)
		{
			removeAuxTag(tag);
			// Measured after the removal: 2 tag bytes, 2 type bytes, a 4-byte count and 8 values.
			uint64_t const need = recordLength + 16;
			if (data.size() < need)
				data.resize(std::max<uint64_t>(need, 2 * data.size()));
			// Taken after the resize, which may move the storage.
			uint8_t * const p = data.begin() + recordLength;
			p[0] = static_cast<uint8_t>(tag[0]);
			p[1] = static_cast<uint8_t>(tag[1]);
			p[2] = 'B';
			p[3] = 'C';
			p[4] = 8;
			p[5] = p[6] = p[7] = 0;
			for (unsigned int i = 0; i < 8; ++i)
				p[8 + i] = static_cast<uint8_t>(rank >> (8 * (7 - i)));
			recordLength = need;
		}

		void BamAlignment::throwInvalid(BamAlignmentValidityResult const & r)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "Invalid alignment: " << r << std::endl;
			se.finish();
			throw se;
		}

		void BamAlignment::checkAlignment() const
		{
			BamAlignmentValidityResult const r = valid();
			if (r.validity != validity_ok)
				throwInvalid(r);
		}

		bool BamAlignment::convertStandardBigCigar()
		{
			typedef BamAlignmentDecoderBase dec;
			uint8_t const * D = data.begin();
			uint32_t const flags = dec::getFlags(D);
			uint32_t const ncigar = dec::getNCigar(D);
			if ((flags & TARVIC_ALNIO_FCIGAR32) || ncigar == 0 || dec::getRefID(D) < 0 || dec::getPos(D) < 0)
				return false;
			uint32_t const c0 = dec::getCigarField(D, 0);
			if ((c0 & 0xF) != TARVIC_ALNIO_CSOFT_CLIP || (c0 >> 4) != static_cast<uint32_t>(dec::getLseq(D)))
				return false;
			uint8_t const * cg = dec::getAux(D, recordLength, "CG");
			if (!cg || cg[2] != 'B' || (cg[3] != 'I' && cg[3] != 'i'))
				return false;
			uint64_t const cglen = dec::getLEInteger(cg + 4, 4);
			// ncigar is at least 1 here, so an empty array is turned away too.
			if (cglen < ncigar)
				return false;

			uint64_t const precigar = dec::getNumPreCigarBytes(D);
			uint64_t const cigarbytes = dec::getNumCigarBytes(D);
			uint64_t const cgoff = cg - D;
			uint64_t const cgfieldlen = 8 + 4 * cglen;

			buffer_type out(recordLength - cigarbytes + 4 * cglen - cgfieldlen + 1);
			out.put(D, 8);
			out.put(D + 8, 4); // bin_mq_nl, bin fixed below
			// A count of 70000 is split: 4464 goes into the 16-bit count field and 1 into the bin
			// field below, with the flag marking this form.
			uint32_t const storedflags = (cglen >= (1u << 16)) ? (flags | TARVIC_ALNIO_FCIGAR32) : flags;
			EncoderBase::putLE<buffer_type, uint32_t>(out, (storedflags << 16) | static_cast<uint32_t>(cglen & 0xFFFF));
			out.put(D + 16, precigar - 16);
			out.put(cg + 8, 4 * cglen);
			out.put(D + precigar + cigarbytes, cgoff - (precigar + cigarbytes));
			out.put(cg + cgfieldlen, recordLength - (cgoff + cgfieldlen));

			D_array_type ndata;
			uint64_t const nlength = out.swapBuffer(ndata);
			uint32_t bin;
			// The span must come from ndata, since the old record still has the placeholder CIGAR.
			if (cglen >= (1u << 16))
				bin = static_cast<uint32_t>(cglen >> 16);
			else
				bin = static_cast<uint32_t>(BamAlignmentReg2Bin::reg2bin(dec::getPos(ndata.begin()),
					dec::getPos(ndata.begin()) + static_cast<int64_t>(dec::getReferenceLength(ndata.begin())))) & 0xFFFF;
			BamAlignmentEncoderBase::putLESingle<uint16_t>(ndata.begin(), 10, static_cast<uint16_t>(bin));
			// D and cg point into the old storage, so the replacement waits until all copying is
			// done.
			data = ndata;
			recordLength = nlength;
			return true;
		}
	}
}
