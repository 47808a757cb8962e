// MD and NM computation, MD tokens, reference stretches and =/X normalisation of
// BamAlignmentDecoderBase.
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/MdStringComputationContext.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cstring>
#include <limits>
#include <ostream>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			// per CIGAR operation code (M I D N S H P = X, codes 9 to 15 count for nothing)
			uint8_t const calmd_matchop[16] = { 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0 };
			uint8_t const calmd_readadvance[16] = { 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0 };
			uint8_t const calmd_refadvance[16] = { 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0 };
			uint8_t const calmd_insmult[16] = { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

			char upperBase(char const c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

			[[noreturn]] void throwMessage(std::string const & text)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << text << std::endl;
				se.finish();
				throw se;
			}

			[[noreturn]] void throwReadPos(uint64_t const rp, uint64_t const seqlen)
			{
				throwMessage("BamAlignmentDecoderBase::calculateMd: readpos=" + std::to_string(rp) + " != " + std::to_string(seqlen));
			}

			[[noreturn]] void throwStretch(std::string const & what)
			{
				throwMessage("[E] BamAlignmentDecoderBase::getReferenceStretch: " + what);
			}

			[[noreturn]] void throwEndOfMd()
			{
				throwStretch("MD field is not consistent with CIGAR field (reached end of MD while still parsing CIGAR)");
			}

			[[noreturn]] void throwCaretForBase()
			{
				throwStretch("MD field is not consistent with CIGAR field (expected base, got ^ for deletion)");
			}

			typedef BamAlignmentDecoderBase::MdFieldToken token_type;

			// skips count tokens of value 0; false when the tokens ran out
			bool skipZeroCounts(token_type const * T, uint64_t const nt, uint64_t & t)
			{
				// Zero counts come from the MD text itself, as in 0A0C5 for adjacent mismatches,
				// and from getReferenceStretch counting a number down in place. On true, t is at a
				// non-zero count or a symbol.
				while (t < nt && T[t].type == token_type::md_field_number && T[t].number == 0)
					++t;
				return t < nt;
			}
		}

		char * BamAlignmentDecoderBase::putNumber(char * p, uint64_t v)
		{
			// 20 digits hold the largest 64-bit value. The do loop runs at least once, so 0 gives
			// the text 0, which MD needs between neighbouring mismatches. No NUL is written; the
			// caller goes on at the returned pointer.
			char digits[20];
			unsigned int n = 0;
			do
			{
				digits[n++] = static_cast<char>('0' + v % 10);
				v /= 10;
			} while (v);
			while (n)
				*(p++) = digits[--n];
			return p;
		}

		bool BamAlignmentDecoderBase::getAuxAsNumber(uint8_t const * D, uint64_t const blocksize, char const * tag, int32_t & value)
		{
			uint8_t const * p = getAux(D, blocksize, tag);
			if (!p)
				return false;
			uint8_t const * v = p + 3;
			switch (p[2])
			{
				case 'A': case 'c': value = static_cast<int8_t>(v[0]); return true;
				case 'C': value = v[0]; return true;
				case 's': value = static_cast<int16_t>(static_cast<uint16_t>(getLEInteger(v, 2))); return true;
				case 'S': value = static_cast<uint16_t>(getLEInteger(v, 2)); return true;
				case 'i': case 'I': value = static_cast<int32_t>(static_cast<uint32_t>(getLEInteger(v, 4))); return true;
				case 'f':
				{
					uint32_t const u = static_cast<uint32_t>(getLEInteger(v, 4));
					float f;
					std::memcpy(&f, &u, sizeof(f));
					// a value outside the 32-bit range (or NaN) has no integer form
					if (!(f > -2147483904.0f && f < 2147483648.0f))
						return false;
					value = static_cast<int32_t>(f);
					return true;
				}
				default:
					return false;
			}
		}

		// Works in two passes over the CIGAR: the first sums what it needs of read, reference and
		// text space, the second writes the MD text without further bounds checks. ref must point
		// at the reference base of the first aligned position. The old tags are compared
		// afterwards; the results lie in context and the record is not changed.
		void BamAlignmentDecoderBase::calculateMd(uint8_t const * D, uint64_t const blocksize, MdStringComputationContext & context,
			char const * ref, uint64_t const refAvailable, uint8_t const * seq, uint64_t const seqlen,
			bool const warnChanges, std::ostream * warnStream)
		{
			// An unmapped record changes nothing else in context: mdText, nm and the other flags
			// keep what they held, so anyDiffers is the one to test first.
			context.anyDiffers = false;
			if (isUnmap(getFlags(D)))
				return;

			uint64_t const nops = getCigarOperations(D, context.cigarOps);
			cigar_operation const * ops = context.cigarOps.begin();

			// lengths the CIGAR needs, and the longest MD text it can give: digits of a count
			// never exceed the count plus one, so 2 bytes per compared base, 1 per deleted
			// base, 2 per deletion operation (count and ^) and the last count and NUL suffice
			uint64_t total = 0, readNeed = 0, refNeed = 0, compared = 0, deleted = 0, delOps = 0;
			for (uint64_t i = 0; i < nops; ++i)
			{
				unsigned int const o = static_cast<unsigned int>(ops[i].first) & 0xF;
				uint64_t const L = static_cast<uint32_t>(ops[i].second);
				total += L;
				readNeed += calmd_readadvance[o] * L;
				refNeed += calmd_refadvance[o] * L;
				compared += calmd_matchop[o] * L;
				if (o == TARVIC_ALNIO_CDEL)
				{
					deleted += L;
					delOps += 1;
				}
			}
			// Must precede the second pass, which reads seq and ref unchecked. A CIGAR that uses
			// fewer bases than the read has passes here and is refused after the walk.
			if (readNeed > seqlen)
				throwReadPos(readNeed, seqlen);
			if (refNeed > refAvailable)
				throwMessage("BamAlignmentDecoderBase::calculateMd: the alignment covers " + std::to_string(refNeed)
					+ " reference bases but only " + std::to_string(refAvailable) + " remain before the end of the reference");
			context.checkSize(total);
			// Five mismatches in 5M give 0A0C0G0T0A0, 11 characters and the NUL, which is exactly
			// 2 * 5 + 2.
			context.ensureMdBytes(2 * compared + deleted + 2 * delOps + 2);

			// Maps each 4-bit base code straight to its comparison class, so the inner loop needs
			// one lookup per side. Two bases match when their classes are equal.
			uint8_t nibbleClass[16];
			for (unsigned int c = 0; c < 16; ++c)
				nibbleClass[c] = context.readCodes[static_cast<uint8_t>(decodeSymbolUnchecked(c))];
			uint8_t const * refCodes = context.refCodes;

			char * md = context.mdText.begin();
			char const * r = ref;
			// c is the run of matches not yet written and lives across operations, since MD does
			// not show insertions: 3M1I2M without mismatches keeps c = 3 over the insertion,
			// reaches 5 and gives the MD text 5, with nm = 1.
			uint64_t rp = 0, c = 0, mismatches = 0, deletedCount = 0, inserted = 0;
			for (uint64_t i = 0; i < nops; ++i)
			{
				unsigned int const o = static_cast<unsigned int>(ops[i].first) & 0xF;
				uint64_t const L = static_cast<uint32_t>(ops[i].second);
				if (calmd_matchop[o])
				{
					uint64_t s = 0, pos = 0;
					for (;;)
					{
						while (pos < L)
						{
							uint64_t const q = rp + pos;
							uint8_t const code = (q & 1) ? (seq[q >> 1] & 0xF) : (seq[q >> 1] >> 4);
							if (nibbleClass[code] != refCodes[static_cast<uint8_t>(r[pos])])
								break;
							++pos;
						}
						if (pos == L)
						{
							// The tail of the run is kept in c, not written, as the next operation
							// may continue it.
							c += L - s;
							break;
						}
						md = putNumber(md, c + (pos - s));
						*(md++) = upperBase(r[pos]);
						c = 0;
						mismatches += 1;
						s = pos = pos + 1;
					}
				}
				else if (o == TARVIC_ALNIO_CDEL)
				{
					md = putNumber(md, c);
					*(md++) = '^';
					for (uint64_t j = 0; j < L; ++j)
						*(md++) = upperBase(r[j]);
					// A mismatch right after the deletion now writes 0 first, as in 2^AC0T2, which
					// keeps its base apart from the deleted ones.
					c = 0;
					deletedCount += L;
				}
				// Runs for each operation: N moves r alone and so leaves no trace in MD or NM, S
				// moves rp alone, H and P move neither.
				rp += calmd_readadvance[o] * L;
				r += calmd_refadvance[o] * L;
				inserted += calmd_insmult[o] * L;
			}
			md = putNumber(md, c);
			*md = 0;
			context.nm = inserted + deletedCount + mismatches;

			char const * oldMd = getAuxString(D, blocksize, "MD");
			int32_t oldNm = 0;
			bool const haveOldNm = getAuxAsNumber(D, blocksize, "NM", oldNm);
			// The comparison is by text, so an old MD in lower case counts as different. A missing
			// tag differs too, yet gives no message below.
			context.mdDiffers = !oldMd || std::strcmp(oldMd, context.mdText.begin()) != 0;
			context.nmDiffers = !(haveOldNm && static_cast<int32_t>(context.nm) == oldNm);
			context.anyDiffers = context.mdDiffers || context.nmDiffers;

			if (warnChanges && warnStream)
			{
				if (context.mdDiffers && oldMd)
					(*warnStream) << "[D] " << getReadName(D) << ":" << getFlags(D) << " update MD from " << oldMd
						<< " to " << context.mdText.begin() << "\n";
				if (haveOldNm && context.nmDiffers)
					(*warnStream) << "[D] " << getReadName(D) << ":" << getFlags(D) << " update NM from " << oldNm
						<< " to " << context.nm << "\n";
			}

			if (rp != seqlen)
				throwReadPos(rp, seqlen);
			uint64_t const refConsumed = static_cast<uint64_t>(r - ref);
			uint64_t const reflength = getReferenceLength(D);
			if (refConsumed != reflength)
				throwMessage("BamAlignmentDecoderBase::calculateMd: itrefdif=" + std::to_string(refConsumed) + " != reflength "
					+ std::to_string(reflength));
			context.hadOldTags = oldMd || haveOldNm;
		}

		// Gives one token per number and one per other character, upper-cased: 10A5^AC6 becomes
		// 10, A, 5, ^, A, C, 6 and returns 7. A missing and an empty MD both give 0.
		uint64_t BamAlignmentDecoderBase::getMdTokens(uint8_t const * D, uint64_t const blocksize, md_token_array_type & T)
		{
			char const * md = getAuxString(D, blocksize, "MD");
			if (!md)
				return 0;
			// Below this limit v * 10 + 9 still fits into int64_t, so the test ahead of each step
			// rules out overflow.
			int64_t constexpr saturated = std::numeric_limits<int64_t>::max() / 10 - 10;
			uint64_t o = 0;
			while (*md)
			{
				if (*md >= '0' && *md <= '9')
				{
					// a run of digits too long for 64 bits stays at a large count
					int64_t v = 0;
					for (; *md >= '0' && *md <= '9'; ++md)
						v = (v < saturated) ? v * 10 + (*md - '0') : saturated;
					T.push(o, MdFieldToken(v));
				}
				else
					T.push(o, MdFieldToken(upperBase(*(md++))));
			}
			return o;
		}

		// Rebuilds the reference bases under the alignment without the reference: a number token
		// copies that many read bases, a symbol supplies the reference base itself. Read ACGT with
		// 4M and MD 2A1 gives ACAT. R receives the read, S the result, and the numbers in T are
		// used up. Returns 0 for an unmapped record or one that covers no reference, before MD is
		// looked for.
		uint64_t BamAlignmentDecoderBase::getReferenceStretch(uint8_t const * D, uint64_t const blocksize, md_token_array_type & T,
			char_array_type & R, char_array_type & S)
		{
			uint64_t const reflength = getReferenceLength(D);
			if (isUnmap(getFlags(D)) || reflength == 0)
				return 0;
			if (!getAuxString(D, blocksize, "MD"))
				throwStretch("MD field is not present");

			uint64_t const nt = getMdTokens(D, blocksize, T);
			MdFieldToken * tokens = T.begin();
			uint64_t t = 0;
			uint64_t const l = decodeRead(D, R);
			uint64_t r = 0;
			uint64_t o = 0;

			CigarRunLengthDecoder dec = getCigarRunLengthDecoder(D);
			cigar_pair_type op;
			while (dec.getNext(op))
			{
				uint64_t const L = op.second;
				switch (op.first)
				{
					case TARVIC_ALNIO_CMATCH: case TARVIC_ALNIO_CEQUAL: case TARVIC_ALNIO_CDIFF:
						for (uint64_t i = 0; i < L; ++i)
						{
							if (!skipZeroCounts(tokens, nt, t))
								throwEndOfMd();
							char base;
							if (tokens[t].type == MdFieldToken::md_field_sym)
							{
								if (tokens[t].sym == '^')
									throwCaretForBase();
								base = tokens[t++].sym;
							}
							else
							{
								if (r >= l)
									throwStretch("CIGAR field is not consistent with read length");
								base = R[r];
								// Counting down in place lets one number span operations: for
								// 3M1I2M with MD 5 it is 2 after the first part and 0 at the end.
								tokens[t].number -= 1;
							}
							r += 1;
							S.push(o, base);
						}
						break;
					case TARVIC_ALNIO_CINS: case TARVIC_ALNIO_CSOFT_CLIP:
						r += L;
						break;
					case TARVIC_ALNIO_CDEL:
						// The count in front of ^ has been counted down to 0 by now and is
						// skipped; a rest above 0 means that MD and CIGAR disagree and throws
						// below.
						if (!skipZeroCounts(tokens, nt, t))
							throwEndOfMd();
						if (tokens[t].type != MdFieldToken::md_field_sym || tokens[t].sym != '^')
						{
							char const got = (tokens[t].type == MdFieldToken::md_field_sym) ? tokens[t].sym : '\0';
							throwStretch(std::string("MD field is not consistent with CIGAR field (expected ^ for deletion, got ") + got + ")");
						}
						++t;
						for (uint64_t i = 0; i < L; ++i)
						{
							if (t == nt)
								throwEndOfMd();
							if (tokens[t].type == MdFieldToken::md_field_number)
								throwStretch("MD field is not consistent with CIGAR field (found number while expecting a base)");
							assert(tokens[t].type == MdFieldToken::md_field_sym);
							if (tokens[t].sym == '^')
								throwCaretForBase();
							S.push(o, tokens[t++].sym);
						}
						break;
					case TARVIC_ALNIO_CREF_SKIP:
						// MD does not hold the skipped bases, so the stretch cannot be rebuilt.
						throwStretch("unable to handle REF_SKIP operation");
					default:
						break;
				}
			}
			if (r != l)
				throwStretch("CIGAR is inconsistent with read length (" + std::to_string(r) + " != " + std::to_string(l) + ")");
			if (o != reflength)
				throwStretch("MD/CIGAR is inconsistent (did not read end of ref after parsing)");
			return o;
		}

		uint64_t BamAlignmentDecoderBase::normalizeCigar(uint8_t const * D, uint64_t const blocksize, md_token_array_type & T,
			char_array_type & R, char_array_type & S, tarvic::autoarray::AutoArray<uint32_t> & O, cigar_pair_array_type & P)
		{
			// an unmapped record has no reference stretch to compare with: its pairs stay as they are
			if (!traceHaveMatchOp(D) || getReferenceStretch(D, blocksize, T, S, R) != getReferenceLength(D))
			{
				// Also taken when traceHaveMatchOp is false; the stretch is then not asked for, so
				// such a record needs no MD field.
				CigarRunLengthDecoder dec = getCigarRunLengthDecoder(D);
				cigar_pair_type op;
				uint64_t n = 0;
				while (dec.getNext(op))
					P.push(n, op);
				return n;
			}
			// S and R change roles in the call above: R holds the reference stretch and S the
			// read, and the other overload gets the reference first.
			decodeRead(D, S);
			return normalizeCigar(D, O, P, R.begin(), S.begin());
		}
	}
}
