/*
 * BamAlignmentDecoderBase: static accessors over one encoded BAM record held in memory
 * (the BAM alignment record without its block_size word; all numbers little-endian).
 *
 * Every accessor takes the record's first byte; those that walk the aux area also take the
 * record length. Accessors trust the record's internal lengths: run valid() first on records
 * from outside. valid() never reads beyond the given length and never throws.
 *
 * Big-CIGAR form: when FLAG bit 0x8000 is set, the bin field carries the high 16 bits of the
 * CIGAR count (getNCigar). The readers turn the standard placeholder form (CIGAR in CG:B:I)
 * into this form, the BAM writers turn it back (BamAlignment, BamAlignmentEncoderBase).
 * The bit set over a CIGAR of fewer than 65,536 operations is an ordinary flag bit (other tools
 * write it); such records are held with bin 0, so getNCigar gives the count either way
 * (BamAlignmentDecoder::resolveFlagBit8000 tells the two apart in files).
 *
 * Errors: an aux field of unknown type met by a walk throws "Unable to handle type ..." from
 * getAuxLength (TarvicException).
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTDECODERBASE_HPP
#define TARVIC_ALNIO_BAMALIGNMENTDECODERBASE_HPP

#include <tarvic/alnio/BamAlignmentValidityResult.hpp>
#include <tarvic/alnio/BamAuxFilterVector.hpp>
#include <tarvic/alnio/CigarRunLengthDecoder.hpp>
#include <tarvic/alnio/DecoderBase.hpp>
#include <tarvic/alnio/QnameValidTable.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/fastx/DNABaseCodes.hpp>
#include <tarvic/hashing/EvaHash.hpp>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <ostream>
#include <string>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		struct BamHeader;
		struct BamFormatAuxiliary;
		struct MdStringComputationContext;

		enum bam_flags
		{
			TARVIC_ALNIO_FPAIRED = (1u << 0),
			TARVIC_ALNIO_FPROPER_PAIR = (1u << 1),
			TARVIC_ALNIO_FUNMAP = (1u << 2),
			TARVIC_ALNIO_FMUNMAP = (1u << 3),
			TARVIC_ALNIO_FREVERSE = (1u << 4),
			TARVIC_ALNIO_FMREVERSE = (1u << 5),
			TARVIC_ALNIO_FREAD1 = (1u << 6),
			TARVIC_ALNIO_FREAD2 = (1u << 7),
			TARVIC_ALNIO_FSECONDARY = (1u << 8),
			TARVIC_ALNIO_FQCFAIL = (1u << 9),
			TARVIC_ALNIO_FDUP = (1u << 10),
			TARVIC_ALNIO_FSUPPLEMENTARY = (1u << 11),
			TARVIC_ALNIO_FCIGAR32 = (1u << 15)
		};

		enum bam_cigar_ops
		{
			TARVIC_ALNIO_CMATCH = 0,
			TARVIC_ALNIO_CINS = 1,
			TARVIC_ALNIO_CDEL = 2,
			TARVIC_ALNIO_CREF_SKIP = 3,
			TARVIC_ALNIO_CSOFT_CLIP = 4,
			TARVIC_ALNIO_CHARD_CLIP = 5,
			TARVIC_ALNIO_CPAD = 6,
			TARVIC_ALNIO_CEQUAL = 7,
			TARVIC_ALNIO_CDIFF = 8
		};

		struct BamAlignmentDecoderBase : public DecoderBase
		{
			// (operation code, length)
			typedef std::pair<int32_t, int32_t> cigar_operation;

			static int32_t getInt32(uint8_t const * D, unsigned int const off)
			{
				return static_cast<int32_t>(static_cast<uint32_t>(getLEInteger(D + off, 4)));
			}
			static uint32_t getUInt32(uint8_t const * D, unsigned int const off)
			{
				return static_cast<uint32_t>(getLEInteger(D + off, 4));
			}

			/* fixed fields */
			static int32_t getRefID(uint8_t const * D) { return getInt32(D, 0); }
			static int32_t getPos(uint8_t const * D) { return getInt32(D, 4); }
			static uint32_t getBinMQNL(uint8_t const * D) { return getUInt32(D, 8); }
			static uint32_t getFlagNC(uint8_t const * D) { return getUInt32(D, 12); }
			static int32_t getLseq(uint8_t const * D) { return getInt32(D, 16); }
			static int32_t getNextRefID(uint8_t const * D) { return getInt32(D, 20); }
			static int32_t getNextPos(uint8_t const * D) { return getInt32(D, 24); }
			static int32_t getTlen(uint8_t const * D) { return getInt32(D, 28); }
			static int32_t getRefIDChecked(uint8_t const * D) { int32_t const v = getRefID(D); return v < 0 ? -1 : v; }
			static int32_t getNextRefIDChecked(uint8_t const * D) { int32_t const v = getNextRefID(D); return v < 0 ? -1 : v; }
			static uint32_t getMapQ(uint8_t const * D) { return (getBinMQNL(D) >> 8) & 0xFF; }
			static uint32_t getLReadName(uint8_t const * D) { return getBinMQNL(D) & 0xFF; }
			static uint32_t getBin(uint8_t const * D) { return getBinMQNL(D) >> 16; }
			static uint32_t getFlags(uint8_t const * D) { return getFlagNC(D) >> 16; }
			static uint32_t getNCigar(uint8_t const * D)
			{
				uint32_t const flagnc = getFlagNC(D);
				if ((flagnc >> 16) & TARVIC_ALNIO_FCIGAR32)
					return (getBinMQNL(D) & 0xFFFF0000u) | (flagnc & 0xFFFFu);
				else
					return flagnc & 0xFFFFu;
			}
			static char const * getReadName(uint8_t const * D) { return reinterpret_cast<char const *>(D + 32); }

			/* area offsets */
			static uint64_t getNumPreCigarBytes(uint8_t const * D) { return 32 + getLReadName(D); }
			static uint64_t getNumCigarBytes(uint8_t const * D) { return static_cast<uint64_t>(getNCigar(D)) * 4; }
			static uint64_t getNumPreSeqBytes(uint8_t const * D) { return getNumPreCigarBytes(D) + getNumCigarBytes(D); }
			static uint64_t getNumSeqBytes(uint8_t const * D) { return (static_cast<uint64_t>(static_cast<uint32_t>(getLseq(D))) + 1) / 2; }
			static uint64_t getNumPreQualBytes(uint8_t const * D) { return getNumPreSeqBytes(D) + getNumSeqBytes(D); }
			static uint64_t getNumPreAuxBytes(uint8_t const * D) { return getNumPreQualBytes(D) + static_cast<uint32_t>(getLseq(D)); }

			static uint8_t const * getCigar(uint8_t const * D) { return D + getNumPreCigarBytes(D); }
			static uint8_t * getCigar(uint8_t * D) { return D + getNumPreCigarBytes(D); }
			static uint8_t const * getSeq(uint8_t const * D) { return D + getNumPreSeqBytes(D); }
			static uint8_t * getSeq(uint8_t * D) { return D + getNumPreSeqBytes(D); }
			static uint8_t const * getQual(uint8_t const * D) { return D + getNumPreQualBytes(D); }
			static uint8_t * getQual(uint8_t * D) { return D + getNumPreQualBytes(D); }
			static uint8_t const * getAux(uint8_t const * D) { return D + getNumPreAuxBytes(D); }
			static uint8_t * getAux(uint8_t * D) { return D + getNumPreAuxBytes(D); }

			/* CIGAR */
			static uint32_t getCigarField(uint8_t const * D, uint64_t const i)
			{
				return static_cast<uint32_t>(getLEInteger(getCigar(D) + 4 * i, 4));
			}
			static uint32_t getCigarFieldLength(uint8_t const * D, uint64_t const i) { return getCigarField(D, i) >> 4; }
			static uint32_t getCigarFieldOp(uint8_t const * D, uint64_t const i) { return getCigarField(D, i) & 0xF; }
			static char cigarOpToChar(int const op)
			{
				static char const ops[] = "MIDNSHP=X";
				return (op >= 0 && op <= 8) ? ops[op] : '?';
			}
			static char getCigarFieldOpAsChar(uint8_t const * D, uint64_t const i) { return cigarOpToChar(getCigarFieldOp(D, i)); }
			static std::ostream & getCigarString(std::ostream & out, uint8_t const * D);
			static std::string getCigarString(uint8_t const * D);

			// (code, length) pairs into A; A is replaced by a larger array (not cleared) when it is
			// too small; returns the number of operations
			template<typename array_type>
			static uint64_t getCigarOperations(uint8_t const * D, array_type & A)
			{
				uint64_t const n = getNCigar(D);
				if (A.size() < n)
					A = array_type(n, false);
				uint8_t const * c = getCigar(D);
				for (uint64_t i = 0; i < n; ++i, c += 4)
				{
					uint32_t const w = static_cast<uint32_t>(getLEInteger(c, 4));
					A[i] = typename array_type::value_type(static_cast<int32_t>(w & 0xF), static_cast<int32_t>(w >> 4));
				}
				return n;
			}

			/* flags */
			static bool isPaired(uint32_t const f) { return f & TARVIC_ALNIO_FPAIRED; }
			static bool isProper(uint32_t const f) { return f & TARVIC_ALNIO_FPROPER_PAIR; }
			static bool isUnmap(uint32_t const f) { return f & TARVIC_ALNIO_FUNMAP; }
			static bool isMateUnmap(uint32_t const f) { return f & TARVIC_ALNIO_FMUNMAP; }
			static bool isReverse(uint32_t const f) { return f & TARVIC_ALNIO_FREVERSE; }
			static bool isMateReverse(uint32_t const f) { return f & TARVIC_ALNIO_FMREVERSE; }
			static bool isRead1(uint32_t const f) { return f & TARVIC_ALNIO_FREAD1; }
			static bool isRead2(uint32_t const f) { return f & TARVIC_ALNIO_FREAD2; }
			static bool isSecondary(uint32_t const f) { return f & TARVIC_ALNIO_FSECONDARY; }
			static bool isQCFail(uint32_t const f) { return f & TARVIC_ALNIO_FQCFAIL; }
			static bool isDup(uint32_t const f) { return f & TARVIC_ALNIO_FDUP; }
			static bool isSupplementary(uint32_t const f) { return f & TARVIC_ALNIO_FSUPPLEMENTARY; }

			static std::string flagToString(uint32_t const flag);
			static std::string flagsToString(uint32_t const flags);

			/* derived values */
			static uint64_t getLseqByCigar(uint8_t const * D);
			static uint64_t getReferenceLength(uint8_t const * D);
			static uint64_t getFrontClipping(uint8_t const * D);
			static uint64_t getBackClipping(uint8_t const * D);
			static int64_t getAlignmentStart(uint8_t const * D) { return static_cast<int64_t>(getPos(D)) + 1; }
			static int64_t getAlignmentEnd(uint8_t const * D)
			{
				return getAlignmentStart(D) + static_cast<int64_t>(getReferenceLength(D)) - 1;
			}
			static int64_t getUnclippedStart(uint8_t const * D) { return getAlignmentStart(D) - static_cast<int64_t>(getFrontClipping(D)); }
			static int64_t getUnclippedEnd(uint8_t const * D) { return getAlignmentEnd(D) + static_cast<int64_t>(getBackClipping(D)); }
			static int64_t getCoordinate(uint8_t const * D)
			{
				return isReverse(getFlags(D)) ? getUnclippedEnd(D) : getUnclippedStart(D);
			}
			static uint64_t getScore(uint8_t const * D);

			/* sequence and quality */
			static char decodeSymbolUnchecked(unsigned int const c)
			{
				static char const sym[] = "=ACMGRSVTWYHKDBN";
				return sym[c];
			}
			template<typename iterator>
			static iterator decodeRead(uint8_t const * D, iterator out, uint64_t const n)
			{
				uint8_t const * s = getSeq(D);
				for (uint64_t i = 0; i < n / 2; ++i, ++s)
				{
					*(out++) = decodeSymbolUnchecked(*s >> 4);
					*(out++) = decodeSymbolUnchecked(*s & 0xF);
				}
				if (n & 1)
					*(out++) = decodeSymbolUnchecked(*s >> 4);
				return out;
			}
			template<typename array_type>
			static uint64_t decodeRead(uint8_t const * D, array_type & A)
			{
				uint64_t const n = static_cast<uint32_t>(getLseq(D));
				if (A.size() < n)
					A = array_type(n);
				decodeRead(D, A.begin(), n);
				return n;
			}
			template<typename array_type>
			static uint64_t decodeQual(uint8_t const * D, array_type & A)
			{
				uint64_t const n = static_cast<uint32_t>(getLseq(D));
				if (A.size() < n)
					A = array_type(n);
				uint8_t const * q = getQual(D);
				for (uint64_t i = 0; i < n; ++i)
					A[i] = static_cast<typename array_type::value_type>(q[i] + 33);
				return n;
			}

			/* auxiliary fields */
			static uint64_t getPrimLengthByType(uint8_t const c)
			{
				switch (c)
				{
					case 'A': case 'c': case 'C': return 1;
					case 's': case 'S': return 2;
					case 'i': case 'I': case 'f': return 4;
					default: return 0;
				}
			}
			[[noreturn]] static void throwUnknownAuxType(uint8_t const c);
			// length of the whole field starting at D (tag, type, value)
			static uint64_t getAuxLength(uint8_t const * D)
			{
				switch (D[2])
				{
					case 'A': case 'c': case 'C': return 4;
					case 's': case 'S': return 5;
					case 'i': case 'I': case 'f': return 7;
					case 'Z': case 'H': return 3 + std::strlen(reinterpret_cast<char const *>(D + 3)) + 1;
					case 'B': return 8 + getPrimLengthByType(D[3]) * getLEInteger(D + 4, 4);
					default: throwUnknownAuxType(D[2]);
				}
			}

			static uint8_t const * getAux(uint8_t const * D, uint64_t const len, char const * tag)
			{
				assert(tag && tag[0] && tag[1] && !tag[2]);
				uint8_t const * p = getAux(D);
				uint8_t const * const e = D + len;
				while (p < e && *p)
				{
					if (p[0] == static_cast<uint8_t>(tag[0]) && p[1] == static_cast<uint8_t>(tag[1]))
						return p;
					p += getAuxLength(p);
				}
				return nullptr;
			}
			static char const * getAuxString(uint8_t const * D, uint64_t const len, char const * tag)
			{
				uint8_t const * p = getAux(D, len, tag);
				if (p && p[2] == 'Z')
					return reinterpret_cast<char const *>(p + 3);
				return nullptr;
			}
			static char const * getReadGroup(uint8_t const * D, uint64_t const len) { return getAuxString(D, len, "RG"); }
			// whether a field with the tag is there (of any type)
			static bool hasAux(uint8_t const * D, uint64_t const len, char const * tag) { return getAux(D, len, tag) != nullptr; }
			// the value of the first field with the tag as auxValueToString writes it; empty when none
			static std::string getAuxAsString(uint8_t const * D, uint64_t const len, char const * tag);
			// the value of a B:C field with exactly 8 elements, most significant first; -1 otherwise
			static int64_t getRank(uint8_t const * D, uint64_t const len, char const * tag = "ZR")
			{
				uint8_t const * p = getAux(D, len, tag);
				if (!p || p[2] != 'B' || p[3] != 'C' || p[4] != 8 || p[5] != 0 || p[6] != 0 || p[7] != 0)
					return -1;
				uint64_t v = 0;
				for (unsigned int i = 0; i < 8; ++i)
					v = (v << 8) | p[8 + i];
				return static_cast<int64_t>(v);
			}
			// removes every field whose tag is in the filter; returns the new record length
			static uint64_t filterOutAux(uint8_t * D, uint64_t const len, BamAuxFilterVector const & filter);

			template<typename header_type>
			static int64_t getReadGroupId(uint8_t const * D, uint64_t const len, header_type const & header)
			{
				return header.getReadGroupId(getReadGroup(D, len));
			}

			// EvaHash of the read name without its NUL, initial value 0xb979379e
			static uint32_t hash32(uint8_t const * D)
			{
				return tarvic::hashing::EvaHash::hash(D + 32, getLReadName(D) - 1, 0xb979379eu);
			}

			/* records in a circular buffer of power-of-two size */
			static uint32_t getLEIntegerWrapped(uint8_t const * B, uint64_t const size, uint64_t pos, unsigned int const n)
			{
				uint32_t v = 0;
				for (unsigned int i = 0; i < n; ++i)
					v |= static_cast<uint32_t>(B[(pos + i) & (size - 1)]) << (8 * i);
				return v;
			}
			static uint32_t getBinMQNLWrapped(uint8_t const * B, uint64_t const size, uint64_t const off) { return getLEIntegerWrapped(B, size, off + 8, 4); }
			static uint32_t getFlagNCWrapped(uint8_t const * B, uint64_t const size, uint64_t const off) { return getLEIntegerWrapped(B, size, off + 12, 4); }
			static uint32_t getLReadNameWrapped(uint8_t const * B, uint64_t const size, uint64_t const off) { return getBinMQNLWrapped(B, size, off) & 0xFF; }
			static uint32_t getFlagsWrapped(uint8_t const * B, uint64_t const size, uint64_t const off) { return getFlagNCWrapped(B, size, off) >> 16; }
			static uint64_t getReadNameOffset(uint64_t const size, uint64_t const off) { return (off + 32) & (size - 1); }

			/*
			 * CIGAR walks, clips and base checks (BamAlignmentDecoderBaseCigar.cpp).
			 * Clip lengths: front soft = the S lengths among the leading S and H operations,
			 * front hard = the leading run of H; the back forms the same from the end.
			 */
			typedef std::pair<uint32_t, uint32_t> cigar_pair_type;
			typedef tarvic::autoarray::AutoArray<cigar_pair_type> cigar_pair_array_type;
			static CigarRunLengthDecoder getCigarRunLengthDecoder(uint8_t const * D)
			{
				return CigarRunLengthDecoder(getCigar(D), getNCigar(D));
			}
			static uint64_t getFrontSoftClipping(uint8_t const * D);
			static uint64_t getFrontHardClipping(uint8_t const * D);
			static uint64_t getBackSoftClipping(uint8_t const * D);
			static uint64_t getBackHardClipping(uint8_t const * D);
			// true when some operation is M
			static bool traceHaveMatchOp(uint8_t const * D);
			static bool isDecodedACGTUnchecked(unsigned int const code) { return code == 1 || code == 2 || code == 4 || code == 8; }
			// every base is A, C, G or T (an empty read passes)
			static bool checkReadACGT(uint8_t const * D);

			/*
			 * MD and NM (BamAlignmentDecoderBaseMd.cpp).
			 *
			 * A base pair matches only when both bases are A, C, G or T (either case) and equal;
			 * N never matches N. MD letters are written in upper case, as the SAM MD grammar
			 * has them.
			 *
			 * calculateMd(D, blocksize, context, ref, refAvailable, seq, seqlen, warnChanges,
			 * warnStream): ref points at the reference base under the first reference-consuming
			 * operation and refAvailable bases may be read from it (up to the contig end); seq
			 * is the packed read of seqlen bases. Leaves MD, NM and the four comparison flags with
			 * the stored MD/NM in the context (see MdStringComputationContext); an unmapped
			 * record only clears anyDiffers. Throws a TarvicException when the CIGAR runs past
			 * the reference ("... runs past the end of the reference ...") or does not consume
			 * exactly seqlen read bases ("BamAlignmentDecoderBase::calculateMd: readpos=..."):
			 * a CIGAR needing more bases than the read (or reference) has is refused before
			 * anything is read; one needing fewer is reported after the results are stored.
			 *
			 * getMdTokens: the MD text as count and character tokens (letters upper-cased); 0
			 * without an MD text field. getReferenceStretch: the reference bases under the
			 * alignment rebuilt from read, CIGAR and MD into S (R receives the decoded read,
			 * T is scratch); throws "[E] BamAlignmentDecoderBase::getReferenceStretch: ..." for
			 * a missing or inconsistent MD or an N operation. getAuxAsNumber: the integer value
			 * of an A, c, C, s, S, i, I or f field (a float truncated towards zero).
			 */
			struct MdFieldToken
			{
				enum md_field_type : uint32_t { md_field_number = 0, md_field_sym = 1 };
				md_field_type type;
				int64_t number;
				char sym;

				MdFieldToken() {}
				explicit MdFieldToken(int64_t const rnumber) : type(md_field_number), number(rnumber), sym(0) {}
				explicit MdFieldToken(char const rsym) : type(md_field_sym), number(0), sym(rsym) {}
			};
			typedef tarvic::autoarray::AutoArray<MdFieldToken> md_token_array_type;
			typedef tarvic::autoarray::AutoArray<char> char_array_type;

			// decimal digits of v at p (no sign, no leading zeros); returns the end
			static char * putNumber(char * p, uint64_t v);
			static void calculateMd(uint8_t const * D, uint64_t const blocksize, MdStringComputationContext & context,
				char const * ref, uint64_t const refAvailable, uint8_t const * seq, uint64_t const seqlen,
				bool const warnChanges = false, std::ostream * warnStream = nullptr);
			static uint64_t getMdTokens(uint8_t const * D, uint64_t const blocksize, md_token_array_type & T);
			static uint64_t getReferenceStretch(uint8_t const * D, uint64_t const blocksize, md_token_array_type & T,
				char_array_type & R, char_array_type & S);
			static bool getAuxAsNumber(uint8_t const * D, uint64_t const blocksize, char const * tag, int32_t & value);

			/*
			 * =/X normalisation: every M column becomes = (the bases match by the rule above) or
			 * X, and equal neighbouring codes merge. Without an M operation P receives the record's
			 * own pairs. The reference under M comes from the MD field (getReferenceStretch and
			 * its errors). O is scratch; returns the number of pairs written to P from index 0.
			 */
			static uint64_t normalizeCigar(uint8_t const * D, uint64_t const blocksize, md_token_array_type & T,
				char_array_type & R, char_array_type & S, tarvic::autoarray::AutoArray<uint32_t> & O, cigar_pair_array_type & P);
			static bool basesMatch(char const refBase, char const readBase)
			{
				uint8_t const c = tarvic::fastx::mapChar(refBase);
				return c < 4 && c == tarvic::fastx::mapChar(readBase);
			}
			template<typename ref_iterator, typename read_iterator>
			static uint64_t normalizeCigar(uint8_t const * D, tarvic::autoarray::AutoArray<uint32_t> & O, cigar_pair_array_type & P,
				ref_iterator ref, read_iterator read)
			{
				uint64_t o = 0;
				CigarRunLengthDecoder dec = getCigarRunLengthDecoder(D);
				cigar_pair_type op;
				while (dec.getNext(op))
				{
					O.ensureSize(o + op.second);
					uint32_t * out = O.begin() + o;
					o += op.second;
					switch (op.first)
					{
						case TARVIC_ALNIO_CMATCH:
							for (uint32_t i = 0; i < op.second; ++i)
								*(out++) = basesMatch(*(ref++), *(read++)) ? TARVIC_ALNIO_CEQUAL : TARVIC_ALNIO_CDIFF;
							break;
						case TARVIC_ALNIO_CINS: case TARVIC_ALNIO_CSOFT_CLIP:
							std::fill(out, out + op.second, op.first);
							read += op.second;
							break;
						case TARVIC_ALNIO_CDEL: case TARVIC_ALNIO_CREF_SKIP:
							std::fill(out, out + op.second, op.first);
							ref += op.second;
							break;
						case TARVIC_ALNIO_CEQUAL: case TARVIC_ALNIO_CDIFF:
							std::fill(out, out + op.second, op.first);
							ref += op.second;
							read += op.second;
							break;
						default:
							std::fill(out, out + op.second, op.first);
							break;
					}
				}
				uint64_t np = 0;
				for (uint64_t i = 0; i < o;)
				{
					uint64_t j = i + 1;
					while (j < o && O[j] == O[i])
						++j;
					P.push(np, cigar_pair_type(O[i], static_cast<uint32_t>(j - i)));
					i = j;
				}
				return np;
			}

			/* names and validity */
			static bool nameValid(char const * a, char const * e)
			{
				uint64_t const n = e - a;
				if (n < 1 || n > 255)
					return false;
				for (; a != e; ++a)
					if (!qnameValidTable[static_cast<uint8_t>(*a)])
						return false;
				return true;
			}
			static BamAlignmentValidityResult valid(uint8_t const * D, uint64_t const len);
			template<typename header_type>
			static BamAlignmentValidityResult valid(uint8_t const * D, uint64_t const len, header_type const & header)
			{
				BamAlignmentValidityResult r = valid(D, len);
				if (r.validity != validity_ok)
					return r;
				int64_t const numref = static_cast<int64_t>(header.getNumRef());
				// a reference id is -1 (none) or 0 ... n_ref-1; other readers refuse any other value
				int32_t const refid = getRefID(D);
				if (refid < -1 || refid >= numref)
					return BamAlignmentValidityResult(validity_bad_refid);
				int32_t const nextrefid = getNextRefID(D);
				if (nextrefid < -1 || nextrefid >= numref)
					return BamAlignmentValidityResult(validity_bad_next_refid);
				return r;
			}

			/*
			 * SAM text of one record (BamAlignmentDecoderBaseFormat.cpp). formatAlignment writes the
			 * line without its newline, formatting bases and qualities in the scratch buffers; FLAG
			 * prints without the big-CIGAR bit (bit 0x8000 shows on a CIGAR below 65,536 operations). An aux field of unknown type throws
			 * "Unable to handle type ..." after part of the line was written. The stream's state is
			 * not tested. The printNumber functions write decimal digits with one stream write.
			 */
			static void printNumber16(std::ostream & out, uint16_t const v);
			static void printNumber32(std::ostream & out, uint32_t const v);
			static void printNumberSigned(std::ostream & out, int64_t const v);
			static void auxValueToString(std::ostream & out, uint8_t const * field);
			static std::string auxValueToString(uint8_t const * field);
			static void printAuxBlock(std::ostream & out, uint8_t const * D, uint64_t const len);
			static void formatAlignment(std::ostream & out, uint8_t const * D, uint64_t const len, BamHeader const & header, BamFormatAuxiliary & aux);
			static std::string formatAlignment(uint8_t const * D, uint64_t const len, BamHeader const & header, BamFormatAuxiliary & aux);
		};
	}
}
#endif
