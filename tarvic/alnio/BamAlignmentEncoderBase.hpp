/*
 * BamAlignmentEncoderBase: writers for encoded BAM records.
 *
 * encodeAlignment() appends one complete record (without its block_size word) to an
 * EntityBuffer. It throws a TarvicException for an invalid or over-long name, a MAPQ above 255,
 * flags above 0xFFFF or a base letter without a BAM code; a throw may leave a partial record in
 * the buffer, which the caller discards. A CIGAR of 65,536 or more operations is stored in this
 * library's in-memory form (FLAG 0x8000, high half of the count in the bin field); the BAM
 * writers turn such records into the standard CG:B:I form (encodeStandardBigCigar).
 *
 * The aux writers append one field each; tags must be exactly two characters (a programming
 * error otherwise).
 * Caller flags with bit 0x8000 on fewer than 65,536 CIGAR operations are an ordinary flag bit
 * (other tools write it): stored with bin 0, which keeps the CIGAR count read the long-CIGAR way
 * the count itself; encodeStandardBigCigar writes such a record with its bin computed again.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTENCODERBASE_HPP
#define TARVIC_ALNIO_BAMALIGNMENTENCODERBASE_HPP

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamAlignmentReg2Bin.hpp>
#include <tarvic/alnio/BamSeqEncodeTable.hpp>
#include <tarvic/alnio/CigarStringParserBase.hpp>
#include <tarvic/alnio/EncoderBase.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/EntityBuffer.hpp>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentEncoderBase : public EncoderBase
		{
			typedef tarvic::fastx::EntityBuffer<uint8_t> buffer_type;

			template<typename value_type>
			static void putLESingle(uint8_t * A, uint64_t const offset, value_type const v)
			{
				typedef std::make_unsigned_t<value_type> unsigned_type;
				unsigned_type const u = static_cast<unsigned_type>(v);
				for (unsigned int i = 0; i < sizeof(value_type); ++i)
					A[offset + i] = static_cast<uint8_t>(u >> (8 * i));
			}
			static void putRefId(uint8_t * A, int32_t const v) { putLESingle<int32_t>(A, 0, v); }
			static void putPos(uint8_t * A, int32_t const v) { putLESingle<int32_t>(A, 4, v); }
			static void putNextRefId(uint8_t * A, int32_t const v) { putLESingle<int32_t>(A, 20, v); }
			static void putFlags(uint8_t * A, uint32_t const flags) { putLESingle<uint16_t>(A, 14, static_cast<uint16_t>(flags)); }
			static void putBin(uint8_t * A, uint32_t const bin) { putLESingle<uint16_t>(A, 10, static_cast<uint16_t>(bin)); }
			// the CIGAR count: low 16 bits in n_cigar_op; above 65,535 the flag bit 0x8000 is set and
			// the high 16 bits go to the bin field, otherwise the bit is cleared (the bin is kept)
			static void putCigarLen(uint8_t * A, uint64_t const n)
			{
				putLESingle<uint16_t>(A, 12, static_cast<uint16_t>(n & 0xFFFFu));
				uint32_t const flags = BamAlignmentDecoderBase::getFlags(A);
				if (n <= 0xFFFFu)
					putFlags(A, flags & ~static_cast<uint32_t>(TARVIC_ALNIO_FCIGAR32));
				else
				{
					putFlags(A, flags | TARVIC_ALNIO_FCIGAR32);
					putBin(A, static_cast<uint32_t>((n >> 16) & 0xFFFFu));
				}
			}
			static void putSeqLen(uint8_t * A, uint64_t const n) { putLESingle<uint32_t>(A, 16, static_cast<uint32_t>(n)); }

			template<typename cigar_iterator>
			static uint32_t endpos(int64_t const pos, cigar_iterator cigar, uint32_t const ncigar)
			{
				int64_t e = pos;
				for (uint32_t i = 0; i < ncigar; ++i, ++cigar)
					switch ((*cigar).first)
					{
						case TARVIC_ALNIO_CMATCH: case TARVIC_ALNIO_CDEL: case TARVIC_ALNIO_CREF_SKIP:
						case TARVIC_ALNIO_CEQUAL: case TARVIC_ALNIO_CDIFF:
							e += (*cigar).second;
							break;
						default:
							break;
					}
				return static_cast<uint32_t>(e);
			}

			template<typename cigar_iterator>
			static void encodeCigar(buffer_type & buffer, cigar_iterator cigar, uint32_t const ncigar)
			{
				for (uint32_t i = 0; i < ncigar; ++i, ++cigar)
					putLE<buffer_type, uint32_t>(buffer,
						(static_cast<uint32_t>((*cigar).second) << 4) | static_cast<uint32_t>((*cigar).first));
			}

			[[noreturn]] static void throwInvalidSymbol(char const c);

			template<typename seq_iterator>
			static void encodeSeq(buffer_type & buffer, BamSeqEncodeTable const & seqenc, seq_iterator seq, uint32_t const seqlen)
			{
				for (uint32_t i = 0; i < seqlen / 2; ++i)
				{
					char const c0 = *(seq++);
					char const c1 = *(seq++);
					uint8_t const e0 = seqenc[c0];
					uint8_t const e1 = seqenc[c1];
					if (e0 == 16)
						throwInvalidSymbol(c0);
					if (e1 == 16)
						throwInvalidSymbol(c1);
					buffer.bufferPush(static_cast<uint8_t>((e0 << 4) | e1));
				}
				if (seqlen & 1)
				{
					char const c0 = *(seq++);
					uint8_t const e0 = seqenc[c0];
					if (e0 == 16)
						throwInvalidSymbol(c0);
					buffer.bufferPush(static_cast<uint8_t>(e0 << 4));
				}
			}

			[[noreturn]] static void throwInvalidName(char const * name, uint32_t namelen);
			[[noreturn]] static void throwNameTooLong(char const * name, uint32_t namelen);
			[[noreturn]] static void throwMapQ(uint32_t mapq);
			[[noreturn]] static void throwFlags(uint32_t flags);

			template<typename name_iterator, typename cigar_iterator, typename seq_iterator, typename qual_iterator>
			static void encodeAlignment(
				buffer_type & buffer,
				BamSeqEncodeTable const & seqenc,
				name_iterator name,
				uint32_t const namelen,
				int32_t const refid,
				int32_t const pos,
				uint32_t const mapq,
				uint32_t const flags,
				cigar_iterator cigar,
				uint32_t const ncigar,
				int32_t const nextrefid,
				int32_t const nextpos,
				uint32_t const tlen,
				seq_iterator seq,
				uint32_t const seqlen,
				qual_iterator qual,
				uint8_t const qualoffset = 33,
				bool const resetBuffer = true)
			{
				char const * cname = &(*name);
				if (!BamAlignmentDecoderBase::nameValid(cname, cname + namelen))
					throwInvalidName(cname, namelen);
				if (resetBuffer)
					buffer.reset();

				int64_t bin;
				if (ncigar < (1u << 16))
				{
					if (flags & TARVIC_ALNIO_FUNMAP)
						bin = (pos < 0) ? BamAlignmentReg2Bin::reg2bin(-1, 0) : BamAlignmentReg2Bin::reg2bin(pos, static_cast<int64_t>(pos) + 1);
					else
						bin = BamAlignmentReg2Bin::reg2bin(pos, endpos(pos, cigar, ncigar));
				}
				else
					bin = ncigar >> 16;
				// bit 0x8000 on a short CIGAR: an ordinary flag bit, held with bin 0 in memory
				uint32_t const ubin = ((flags & TARVIC_ALNIO_FCIGAR32) && ncigar < (1u << 16)) ? 0u : (static_cast<uint32_t>(bin) & 0xFFFFu);
				uint32_t const storedflags = (ncigar >= (1u << 16)) ? (flags | TARVIC_ALNIO_FCIGAR32) : flags;

				if (static_cast<uint64_t>(namelen) + 1 >= 256)
					throwNameTooLong(cname, namelen);
				if (mapq >= 256)
					throwMapQ(mapq);
				if (flags >= (1u << 16))
					throwFlags(flags);

				putLE<buffer_type, int32_t>(buffer, refid);
				putLE<buffer_type, int32_t>(buffer, pos);
				putLE<buffer_type, uint32_t>(buffer, (ubin << 16) | (mapq << 8) | (namelen + 1));
				putLE<buffer_type, uint32_t>(buffer, ((storedflags & 0xFFFFu) << 16) | (ncigar & 0xFFFFu));
				putLE<buffer_type, uint32_t>(buffer, seqlen);
				putLE<buffer_type, int32_t>(buffer, nextrefid);
				putLE<buffer_type, int32_t>(buffer, nextpos);
				putLE<buffer_type, uint32_t>(buffer, tlen);
				buffer.put(reinterpret_cast<uint8_t const *>(cname), namelen);
				buffer.bufferPush(0);
				encodeCigar(buffer, cigar, ncigar);
				encodeSeq(buffer, seqenc, seq, seqlen);
				for (uint32_t i = 0; i < seqlen; ++i, ++qual)
					buffer.bufferPush(static_cast<uint8_t>(static_cast<uint8_t>(*qual) - qualoffset));
			}

			template<typename name_iterator, typename cigar_type, typename seq_iterator, typename qual_iterator>
			static void encodeAlignment(
				buffer_type & buffer, BamSeqEncodeTable const & seqenc,
				name_iterator name, uint32_t const namelen,
				int32_t const refid, int32_t const pos, uint32_t const mapq, uint32_t const flags,
				std::vector<cigar_type> const & cigar,
				int32_t const nextrefid, int32_t const nextpos, uint32_t const tlen,
				seq_iterator seq, uint32_t const seqlen, qual_iterator qual,
				uint8_t const qualoffset = 33, bool const resetBuffer = true)
			{
				encodeAlignment(buffer, seqenc, name, namelen, refid, pos, mapq, flags, cigar.begin(),
					static_cast<uint32_t>(cigar.size()), nextrefid, nextpos, tlen, seq, seqlen, qual, qualoffset, resetBuffer);
			}

			/*
			 * Text form: CIGAR as SAM text (CigarStringParser::parseCigarString), name, bases and
			 * qualities as texts. A sequence "*" stores none; the qualities are one character per
			 * base or "*" (none known, stored as 0xFF bytes); any other length throws before the
			 * buffer is touched.
			 */
			static void encodeAlignment(
				buffer_type & buffer, BamSeqEncodeTable const & seqenc,
				std::string const & name,
				int32_t const refid, int32_t const pos, uint32_t const mapq, uint32_t const flags,
				std::string const & cigar,
				int32_t const nextrefid, int32_t const nextpos, uint32_t const tlen,
				std::string const & seq, std::string const & qual,
				uint8_t const qualoffset = 33, bool const resetBuffer = true);

			// the record in the buffer as a BAM block: its length (32 bits, little-endian), its bytes
			template<typename stream_type>
			static void writeToStream(buffer_type const & buffer, stream_type & out)
			{
				putLE<stream_type, uint32_t>(out, static_cast<uint32_t>(buffer.length));
				out.write(reinterpret_cast<char const *>(buffer.begin()), buffer.length);
			}

			/* auxiliary fields */
			static void putTag(buffer_type & buffer, char const * tag)
			{
				assert(tag && tag[0] && tag[1] && !tag[2]);
				buffer.bufferPush(static_cast<uint8_t>(tag[0]));
				buffer.bufferPush(static_cast<uint8_t>(tag[1]));
			}
			static void putTag(buffer_type & buffer, std::string const & tag)
			{
				assert(tag.size() == 2);
				putTag(buffer, tag.c_str());
			}

			template<typename value_type>
			static void putAuxNumberValue(buffer_type & buffer, char const type, value_type const v)
			{
				switch (type)
				{
					case 'A': case 'c': putLE<buffer_type, int8_t>(buffer, static_cast<int8_t>(v)); break;
					case 'C': putLE<buffer_type, uint8_t>(buffer, static_cast<uint8_t>(v)); break;
					case 's': putLE<buffer_type, int16_t>(buffer, static_cast<int16_t>(v)); break;
					case 'S': putLE<buffer_type, uint16_t>(buffer, static_cast<uint16_t>(v)); break;
					case 'i': putLE<buffer_type, int32_t>(buffer, static_cast<int32_t>(v)); break;
					case 'I': putLE<buffer_type, uint32_t>(buffer, static_cast<uint32_t>(v)); break;
					case 'f':
					{
						float const f = static_cast<float>(v);
						uint32_t u;
						std::memcpy(&u, &f, sizeof(u));
						putLE<buffer_type, uint32_t>(buffer, u);
						break;
					}
					default: break;
				}
			}

			template<typename tag_type, typename value_type>
			static void putAuxNumber(buffer_type & buffer, tag_type const & tag, char const type, value_type const v)
			{
				putTag(buffer, tag);
				buffer.bufferPush(static_cast<uint8_t>(type));
				putAuxNumberValue(buffer, type, v);
			}

			template<typename tag_type>
			static void putAuxString(buffer_type & buffer, tag_type const & tag, char const * value)
			{
				putTag(buffer, tag);
				buffer.bufferPush('Z');
				buffer.put(reinterpret_cast<uint8_t const *>(value), std::strlen(value));
				buffer.bufferPush(0);
			}
			template<typename tag_type>
			static void putAuxString(buffer_type & buffer, tag_type const & tag, std::string const & value)
			{
				putAuxString(buffer, tag, value.c_str());
			}
			template<typename tag_type>
			static void putAuxString(buffer_type & buffer, tag_type const & tag, char const * ita, char const * ite)
			{
				putTag(buffer, tag);
				buffer.bufferPush('Z');
				buffer.put(reinterpret_cast<uint8_t const *>(ita), ite - ita);
				buffer.bufferPush(0);
			}
			template<typename tag_type>
			static void putAuxHexString(buffer_type & buffer, tag_type const & tag, char const * ita, char const * ite)
			{
				putTag(buffer, tag);
				buffer.bufferPush('H');
				buffer.put(reinterpret_cast<uint8_t const *>(ita), ite - ita);
				buffer.bufferPush(0);
			}

			template<typename tag_type, typename iterator>
			static void putAuxNumberArray(buffer_type & buffer, tag_type const & tag, char const subtype, iterator it, uint64_t const n)
			{
				putTag(buffer, tag);
				buffer.bufferPush('B');
				buffer.bufferPush(static_cast<uint8_t>(subtype));
				putLE<buffer_type, uint32_t>(buffer, static_cast<uint32_t>(n));
				for (uint64_t i = 0; i < n; ++i, ++it)
					putAuxNumberValue(buffer, subtype, *it);
			}
			template<typename tag_type, typename value_type>
			static void putAuxNumberArray(buffer_type & buffer, tag_type const & tag, char const subtype, std::vector<value_type> const & V)
			{
				putAuxNumberArray(buffer, tag, subtype, V.begin(), V.size());
			}

			// rank tag: B:C with 8 elements, most significant byte first
			template<typename tag_type>
			static void putRank(buffer_type & buffer, tag_type const & tag, uint64_t const rank)
			{
				uint8_t v[8];
				for (unsigned int i = 0; i < 8; ++i)
					v[i] = static_cast<uint8_t>(rank >> (8 * (7 - i)));
				putAuxNumberArray(buffer, tag, 'C', &v[0], 8);
			}

			/*
			 * Writes the record D (length n) to out as it is stored in a BAM file: a record in the
			 * in-memory big-CIGAR form (FLAG 0x8000) becomes the standard form, a placeholder CIGAR
			 * of <l_seq>S<reference length>N with the real CIGAR in a CG:B:I field appended at the
			 * end, the FLAG bit cleared and the bin computed. Returns false (writing nothing) for
			 * any other record, which is stored unchanged.
			 */
			static bool encodeStandardBigCigar(uint8_t const * D, uint64_t const n, buffer_type & out);
		};
	}
}
#endif
