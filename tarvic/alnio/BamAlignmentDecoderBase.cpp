/*
 * Walks one encoded BAM record in place: its CIGAR words, qualities, name and aux fields. The
 * CIGAR sums and clip counts feed the alignment ends and unclipped coordinates in the header.
 * These walks and filterOutAux() trust the lengths stored in the record, so valid() has to pass
 * first on input from outside. valid() works front to back, and each area is shown to fit before
 * its bytes are read. No state is kept between calls, and only filterOutAux() writes to the
 * record.
 */
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>

#include <algorithm>

#include <cctype>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace tarvic
{
	namespace alnio
	{
		// Each 4-byte word holds the length in its upper 28 bits and the operation code in the low
		// 4: 0x640 is length 100, code 0, printed as 100M. A code above 8 prints as '?', and an
		// empty CIGAR writes nothing, not a '*'.
		std::ostream & BamAlignmentDecoderBase::getCigarString(std::ostream & out, uint8_t const * D)
		{
			uint64_t const n = getNCigar(D);
			uint8_t const * c = getCigar(D);
			for (uint64_t i = 0; i < n; ++i, c += 4)
			{
				uint32_t const w = static_cast<uint32_t>(getLEInteger(c, 4));
				out << (w >> 4) << cigarOpToChar(w & 0xF);
			}
			return out;
		}

		std::string BamAlignmentDecoderBase::getCigarString(uint8_t const * D)
		{
			std::ostringstream ostr;
			getCigarString(ostr, D);
			return ostr.str();
		}

		// Expects exactly one bit; a combination of bits, or zero, falls to the default text.
		std::string BamAlignmentDecoderBase::flagToString(uint32_t const flag)
		{
			switch (flag)
			{
				case TARVIC_ALNIO_FPAIRED: return "TARVIC_ALNIO_FPAIRED";
				case TARVIC_ALNIO_FPROPER_PAIR: return "TARVIC_ALNIO_FPROPER_PAIR";
				case TARVIC_ALNIO_FUNMAP: return "TARVIC_ALNIO_FUNMAP";
				case TARVIC_ALNIO_FMUNMAP: return "TARVIC_ALNIO_FMUNMAP";
				case TARVIC_ALNIO_FREVERSE: return "TARVIC_ALNIO_FREVERSE";
				case TARVIC_ALNIO_FMREVERSE: return "TARVIC_ALNIO_FMREVERSE";
				case TARVIC_ALNIO_FREAD1: return "TARVIC_ALNIO_FREAD1";
				case TARVIC_ALNIO_FREAD2: return "TARVIC_ALNIO_FREAD2";
				case TARVIC_ALNIO_FSECONDARY: return "TARVIC_ALNIO_FSECONDARY";
				case TARVIC_ALNIO_FQCFAIL: return "TARVIC_ALNIO_FQCFAIL";
				case TARVIC_ALNIO_FDUP: return "TARVIC_ALNIO_FDUP";
				case TARVIC_ALNIO_FSUPPLEMENTARY: return "TARVIC_ALNIO_FSUPPLEMENTARY";
				default: return "TARVIC_ALNIO_F?";
			}
		}

		// Joins the names from the lowest bit up with ';': 0x5 gives
		// TARVIC_ALNIO_FPAIRED;TARVIC_ALNIO_FUNMAP, and 0 gives an empty string.
		std::string BamAlignmentDecoderBase::flagsToString(uint32_t const flags)
		{
			std::string r;
			bool first = true;
			for (unsigned int b = 0; b <= 10; ++b)
				if (flags & (1u << b))
				{
					if (!first)
						r += ";";
					r += flagToString(1u << b);
					first = false;
				}
			return r;
		}

		namespace
		{
			// bit i set: operation i consumes the query; consumes the reference
			constexpr uint32_t queryOps = (1u << 0) | (1u << 1) | (1u << 4) | (1u << 7) | (1u << 8);
			constexpr uint32_t refOps = (1u << 0) | (1u << 2) | (1u << 3) | (1u << 7) | (1u << 8);

			// Adds the lengths of the operations whose bit is set in mask. For 5S10M2D3I the query
			// mask gives 5+10+3=18 and the reference mask 10+2=12; H and P are in neither mask.
			uint64_t sumOps(uint8_t const * D, uint32_t const mask)
			{
				uint64_t const n = BamAlignmentDecoderBase::getNCigar(D);
				uint8_t const * c = BamAlignmentDecoderBase::getCigar(D);
				uint64_t s = 0;
				for (uint64_t i = 0; i < n; ++i, c += 4)
				{
					uint32_t const w = static_cast<uint32_t>(DecoderBase::getLEInteger(c, 4));
					if ((w & 0xF) <= 8 && ((mask >> (w & 0xF)) & 1))
						s += w >> 4;
				}
				return s;
			}

			bool isClip(uint32_t const w)
			{
				return (w & 0xF) == TARVIC_ALNIO_CSOFT_CLIP || (w & 0xF) == TARVIC_ALNIO_CHARD_CLIP;
			}

			// Every input record is checked once on the reading thread, so the two byte loops of
			// the check run without a branch per byte for the compiler to vectorise.

			// whether every byte of [p, p + n) is a SAM QNAME character (0x21 to 0x7E but '@')
			__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
			bool allQnameChars(uint8_t const * p, uint64_t const n)
			{
				// Failures are gathered with | instead of || and an early return, so the loop has
				// no data-dependent exit. A zero length passes, which is why valid() tests for an
				// empty name separately.
				uint8_t bad = 0;
				for (uint64_t i = 0; i < n; ++i)
				{
					uint8_t const c = p[i];
					bad |= static_cast<uint8_t>((c < 0x21) | (c > 0x7E) | (c == 0x40));
				}
				return !bad;
			}

			// smallest and largest of n > 0 bytes
			__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
			void byteRange(uint8_t const * p, uint64_t const n, uint8_t & lo, uint8_t & hi)
			{
				// Starting from the opposite extremes lets the first byte set both bounds; with n
				// = 0 they would stay reversed (255 and 0).
				uint8_t l = 0xFF, h = 0;
				for (uint64_t i = 0; i < n; ++i)
				{
					l = std::min(l, p[i]);
					h = std::max(h, p[i]);
				}
				lo = l;
				hi = h;
			}
		}

		uint64_t BamAlignmentDecoderBase::getLseqByCigar(uint8_t const * D) { return sumOps(D, queryOps); }
		// Zero when nothing consumes the reference; getAlignmentEnd() then lies one before
		// getAlignmentStart().
		uint64_t BamAlignmentDecoderBase::getReferenceLength(uint8_t const * D) { return sumOps(D, refOps); }

		// Counts soft and hard clips together up to the first other operation: 3H5S90M gives 8, so
		// an alignment starting at 100 has the unclipped start 92. A CIGAR made of clips alone is
		// counted whole here and again in getBackClipping().
		uint64_t BamAlignmentDecoderBase::getFrontClipping(uint8_t const * D)
		{
			uint64_t const n = getNCigar(D);
			uint64_t s = 0;
			for (uint64_t i = 0; i < n; ++i)
			{
				uint32_t const w = getCigarField(D, i);
				if (!isClip(w))
					break;
				s += w >> 4;
			}
			return s;
		}

		uint64_t BamAlignmentDecoderBase::getBackClipping(uint8_t const * D)
		{
			uint64_t const n = getNCigar(D);
			uint64_t s = 0;
			// The index runs one ahead of the operation read, so the unsigned counter can stop at
			// 0 without wrapping, and an empty CIGAR is never read.
			for (uint64_t i = n; i > 0; --i)
			{
				uint32_t const w = getCigarField(D, i - 1);
				if (!isClip(w))
					break;
				s += w >> 4;
			}
			return s;
		}

		// every alignment is scored twice during duplicate marking: let the compiler vectorise this
		__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
		uint64_t BamAlignmentDecoderBase::getScore(uint8_t const * D)
		{
			uint64_t const n = static_cast<uint32_t>(getLseq(D));
			uint8_t const * q = getQual(D);
			// branch-free, in 32-bit blocks (no overflow within a block)
			uint64_t s = 0;
			uint64_t i = 0;
			while (i < n)
			{
				// A block adds at most 65,536 * 255 = 16,711,680, well inside 32 bits; the 64-bit
				// total is touched once per block.
				uint64_t const e = std::min<uint64_t>(n, i + (1u << 16));
				uint32_t b = 0;
				for (; i < e; ++i)
				{
					uint32_t const v = q[i];
					// Qualities below 15 add nothing: 10, 15 and 40 score 55.
					b += (v >= 15) ? v : 0;
				}
				s += b;
			}
			return s;
		}

		void BamAlignmentDecoderBase::throwUnknownAuxType(uint8_t const c)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "Unable to handle type " << static_cast<char>(c) << "(" << static_cast<int>(c) << ")"
				<< " in BamAlignmentDecoderBase::getAuxLength()" << std::endl;
			se.finish();
			throw se;
		}

		// Compacts the aux area in place: rp visits each field, wp marks the end of those kept.
		// Dropping a 4-byte field moves the later kept ones down by 4 and returns len - 4. The
		// caller must store the returned length, as the bytes after it are leftovers.
		uint64_t BamAlignmentDecoderBase::filterOutAux(uint8_t * D, uint64_t const len, BamAuxFilterVector const & filter)
		{
			uint8_t * const auxstart = getAux(D);
			uint8_t * rp = auxstart;
			uint8_t * wp = auxstart;
			uint8_t * const e = D + len;
			while (rp < e)
			{
				// The length is taken before the move, which may overwrite the bytes at rp.
				uint64_t const l = getAuxLength(rp);
				if (!filter(rp[0], rp[1]))
				{
					// Source and destination overlap when the gap is shorter than the field, hence
					// memmove; until something is dropped, no copy is needed.
					if (wp != rp)
						std::memmove(wp, rp, l);
					wp += l;
				}
				rp += l;
			}
			return wp - D;
		}

		// Returns the first fault found, so the order of the tests decides which one is reported.
		// Reference ids need a header and are checked by the overload that takes one.
		BamAlignmentValidityResult BamAlignmentDecoderBase::valid(uint8_t const * D, uint64_t const len)
		{
			if (len < 32)
				return BamAlignmentValidityResult(validity_record_too_short);

			// read name
			void const * const nul = std::memchr(D + 32, 0, len - 32);
			// With len 32 the search covers no bytes and the name counts as unterminated.
			if (!nul)
				return BamAlignmentValidityResult(validity_name_unterminated);
			uint64_t const nulpos = static_cast<uint8_t const *>(nul) - D;
			uint64_t const lreadname = getLReadName(D);
			// The stored length includes the NUL: for the name r1 the NUL is at offset 34 and the
			// field must be 3. This also rules out a NUL inside the name, and later offsets can
			// rely on lreadname.
			if (lreadname != (nulpos - 32) + 1)
				return BamAlignmentValidityResult(validity_name_length_mismatch);
			if (nulpos == 32)
				return BamAlignmentValidityResult(validity_empty_name);
			if (!allQnameChars(D + 32, nulpos - 32))
			{
				// Only a failed name is walked again, to build the text that goes with the result.
				std::ostringstream ostr;
				for (uint64_t j = 32; j < nulpos; ++j)
				{
					unsigned char const c = D[j];
					if (std::isprint(c))
						ostr.put(static_cast<char>(c));
					else
						ostr << "\\0" << std::setw(3) << std::setfill(' ') << std::oct << static_cast<unsigned int>(c) << std::dec;
				}
				return BamAlignmentValidityResult(validity_bad_name_char, std::make_unique<std::string>(ostr.str()));
			}

			// areas
			uint64_t const ncigar = getNCigar(D);
			// Computed in 64 bits, so even a 32-bit operation count cannot wrap past the
			// comparison with len.
			uint64_t const cigarend = 32 + lreadname + 4 * ncigar;
			if (cigarend > len)
				return BamAlignmentValidityResult(validity_cigar_past_end);
			int64_t const lseq = getLseq(D);
			// a negative base count cannot describe any area: report it as a sequence past the end
			if (lseq < 0)
				return BamAlignmentValidityResult(validity_seq_past_end);
			// Two bases share a byte and an odd count rounds up: 5 bases take 3 bytes.
			uint64_t const seqend = cigarend + (static_cast<uint64_t>(lseq) + 1) / 2;
			if (seqend > len)
				return BamAlignmentValidityResult(validity_seq_past_end);
			uint64_t const qualend = seqend + static_cast<uint64_t>(lseq);
			if (qualend > len)
				return BamAlignmentValidityResult(validity_qual_past_end);

			uint8_t const * cigar = D + 32 + lreadname;
			uint64_t qlen = 0;
			for (uint64_t i = 0; i < ncigar; ++i)
			{
				uint32_t const w = static_cast<uint32_t>(getLEInteger(cigar + 4 * i, 4));
				if ((w & 0xF) > 8)
					return BamAlignmentValidityResult(validity_bad_cigar_op);
				if ((queryOps >> (w & 0xF)) & 1)
					qlen += w >> 4;
			}
			uint32_t const flags = getFlags(D);
			// The CIGAR must consume exactly the stored bases, so a mapped record with bases but
			// no CIGAR fails. Exempt are unmapped records, those both secondary and QC-failed, and
			// those storing no sequence.
			if (!isUnmap(flags) && !(isSecondary(flags) && isQCFail(flags)) && lseq != 0 && qlen != static_cast<uint64_t>(lseq))
				return BamAlignmentValidityResult(validity_cigar_seq_mismatch);

			// Positions are 0-based, with -1 for none.
			if (getPos(D) < -1)
				return BamAlignmentValidityResult(validity_bad_pos);
			if (getNextPos(D) < -1)
				return BamAlignmentValidityResult(validity_bad_next_pos);
			// INT32_MIN is the one value whose negation does not fit in 32 bits.
			if (getTlen(D) == INT32_MIN)
				return BamAlignmentValidityResult(validity_bad_tlen);

			// qualities: all 0xFF (absent) or all at most 93
			uint8_t const * qual = D + seqend;
			if (lseq)
			{
				uint8_t lo = 0, hi = 0;
				byteRange(qual, static_cast<uint64_t>(lseq), lo, hi);
				// The first byte picks the rule: after 0xFF the minimum must be 0xFF too, so all
				// are; otherwise a maximum of 93 also refuses a later 0xFF. 93 + 33 is 126, the
				// last printable character.
				if (qual[0] == 0xFF ? lo != 0xFF : hi > 93)
					return BamAlignmentValidityResult(validity_bad_qual);
			}

			uint64_t p = qualend;
			// Each pass proves flen <= n before advancing, so p lands on len exactly or a fault is
			// returned; flen is at least 4, so the loop ends.
			while (p != len)
			{
				uint64_t const n = len - p;
				uint8_t const * f = D + p;
				if (n < 3)
					return BamAlignmentValidityResult(validity_bad_aux);
				uint64_t flen = 0;
				switch (f[2])
				{
					case 'A':
						if (n < 4 || f[3] < 0x21 || f[3] > 0x7E)
							return BamAlignmentValidityResult(validity_bad_aux);
						flen = 4;
						break;
					case 'c': case 'C':
						if (n < 4)
							return BamAlignmentValidityResult(validity_bad_aux);
						flen = 4;
						break;
					case 's': case 'S':
						if (n < 5)
							return BamAlignmentValidityResult(validity_bad_aux);
						flen = 5;
						break;
					case 'i': case 'I': case 'f':
						if (n < 7)
							return BamAlignmentValidityResult(validity_bad_aux);
						flen = 7;
						break;
					case 'Z': case 'H':
					{
						// The search is bounded by the record, unlike the strlen in
						// getAuxLength(), which relies on the NUL found here.
						void const * z = std::memchr(f + 3, 0, n - 3);
						if (!z)
							return BamAlignmentValidityResult(validity_bad_aux);
						flen = (static_cast<uint8_t const *>(z) - f) + 1;
						break;
					}
					case 'B':
					{
						if (n < 8)
							return BamAlignmentValidityResult(validity_bad_aux);
						switch (f[3])
						{
							case 'c': case 'C': case 's': case 'S': case 'i': case 'I': case 'f':
								break;
							default:
								return BamAlignmentValidityResult(validity_bad_aux);
						}
						uint64_t const cnt = getLEInteger(f + 4, 4);
						// An 8-byte head, then the elements: 3 of type S make 8 + 3 * 2 = 14. The
						// 32-bit count times at most 4 cannot overflow 64 bits.
						flen = 8 + cnt * getPrimLengthByType(f[3]);
						if (flen > n)
							return BamAlignmentValidityResult(validity_bad_aux);
						break;
					}
					default:
						return BamAlignmentValidityResult(validity_bad_aux);
				}
				p += flen;
			}

			return BamAlignmentValidityResult(validity_ok);
		}
	}
}
