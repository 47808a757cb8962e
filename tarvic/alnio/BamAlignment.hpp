/*
 * BamAlignment: one encoded BAM record in an owned byte array.
 *
 * data holds the record (the BAM alignment record without its block_size word), recordLength
 * the number of valid bytes; the array may be larger. Every accessor reads the bytes in place
 * (BamAlignmentDecoderBase) and trusts the record's internal lengths, so records from outside
 * are checked with valid()/checkAlignment() first; the readers do this.
 *
 * There is no implicit copy: take one with sclone() or copyFrom(); hand records over with swap()
 * or move assignment (the source is left without storage then).
 *
 * Errors are TarvicExceptions: checkAlignment() "Invalid alignment: ...", the reading
 * constructor "Failed to read block of size ...", aux walks on an unknown type
 * (BamAlignmentDecoderBase::getAuxLength), AutoArray allocation failures.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENT_HPP
#define TARVIC_ALNIO_BAMALIGNMENT_HPP

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamAlignmentEncoderBase.hpp>
#include <tarvic/alnio/BamAlignmentReg2Bin.hpp>
#include <tarvic/alnio/BamSeqEncodeTable.hpp>
#include <tarvic/alnio/MdStringComputationContext.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/EntityBuffer.hpp>
#include <tarvic/math/IntegerInterval.hpp>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignment
		{
			typedef BamAlignment this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;
			typedef tarvic::autoarray::AutoArray<uint8_t> D_array_type;
			typedef BamAlignmentDecoderBase::cigar_operation cigar_operation;
			typedef tarvic::fastx::EntityBuffer<uint8_t> buffer_type;

			D_array_type data;
			uint64_t recordLength;

			BamAlignment() : data(), recordLength(0) {}
			BamAlignment(this_type const &) = delete;
			this_type & operator=(this_type const &) = delete;
			BamAlignment(this_type && o) noexcept : data(o.data), recordLength(o.recordLength) { o.recordLength = 0; }
			this_type & operator=(this_type && o) noexcept
			{
				if (this != &o)
				{
					data = o.data;
					recordLength = o.recordLength;
					o.recordLength = 0;
				}
				return *this;
			}

			/*
			 * Reads n bytes from in (get/read/gcount) into A, sizing A to exactly n bytes. Large
			 * sizes are grown as the bytes arrive, so a damaged length field cannot make us
			 * allocate far more than the input holds. Returns the number of bytes read.
			 */
			template<typename stream_type>
			static uint64_t readSized(stream_type & in, D_array_type & A, uint64_t const n, bool const exact)
			{
				uint64_t constexpr direct = 64ull * 1024 * 1024;
				if (n <= direct)
				{
					if (exact ? (A.size() != n) : (A.size() < n))
						A = D_array_type(n, false);
					in.read(reinterpret_cast<char *>(A.begin()), n);
					return in.gcount();
				}
				uint64_t got = 0;
				while (got < n)
				{
					uint64_t const want = std::min(n - got, std::max(direct, got));
					if (A.size() < got + want)
						A.resize(got + want);
					in.read(reinterpret_cast<char *>(A.begin() + got), want);
					uint64_t const r = in.gcount();
					got += r;
					if (r != want)
						break;
				}
				if (exact && got == n && A.size() != n)
					A.resize(n);
				return got;
			}

			// reads one stored record (4-byte length, record bytes) and checks it
			template<typename stream_type>
				requires (!std::is_same_v<std::remove_cvref_t<stream_type>, BamAlignment>)
			explicit BamAlignment(stream_type & in) : data(), recordLength(0)
			{
				uint64_t const n = DecoderBase::getLEInteger(in, 4);
				uint64_t const got = readSized(in, data, n, true);
				if (got != n)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Failed to read block of size " << n << std::endl;
					se.finish();
					throw se;
				}
				recordLength = n;
				checkAlignment();
			}

			void swap(this_type & o)
			{
				data.swap(o.data);
				std::swap(recordLength, o.recordLength);
			}

			shared_ptr_type sclone() const
			{
				shared_ptr_type p(new this_type);
				p->data = data.clone();
				p->recordLength = recordLength;
				return p;
			}

			void copyFrom(this_type const & o)
			{
				copyFrom(o.data.begin(), o.recordLength);
			}

			// the record becomes a copy of the n bytes at D
			void copyFrom(uint8_t const * D, uint64_t const n)
			{
				if (data.size() < n)
					data = D_array_type(n, false);
				recordLength = n;
				std::copy(D, D + n, data.begin());
			}

			// the record as a BAM block: 4-byte little-endian length, then the bytes
			template<typename put_type>
			void serialise(put_type & out) const
			{
				EncoderBase::putLE<put_type, uint32_t>(out, static_cast<uint32_t>(recordLength));
				if constexpr (requires { out.write(static_cast<char const *>(nullptr), static_cast<std::streamsize>(0)); })
					out.write(reinterpret_cast<char const *>(data.begin()), recordLength);
				else
					for (uint64_t i = 0; i < recordLength; ++i)
						out.put(data[i]);
			}

			/* fixed fields */
			uint8_t const * D() const { return data.begin(); }
			int32_t getRefID() const { return BamAlignmentDecoderBase::getRefID(D()); }
			int32_t getRefIDChecked() const { return BamAlignmentDecoderBase::getRefIDChecked(D()); }
			int32_t getPos() const { return BamAlignmentDecoderBase::getPos(D()); }
			int32_t getNextRefID() const { return BamAlignmentDecoderBase::getNextRefID(D()); }
			int32_t getNextRefIDChecked() const { return BamAlignmentDecoderBase::getNextRefIDChecked(D()); }
			int32_t getNextPos() const { return BamAlignmentDecoderBase::getNextPos(D()); }
			int32_t getTlen() const { return BamAlignmentDecoderBase::getTlen(D()); }
			static int32_t getLseq(uint8_t const * D) { return BamAlignmentDecoderBase::getLseq(D); }
			int32_t getLseq() const { return BamAlignmentDecoderBase::getLseq(D()); }
			uint32_t getMapQ() const { return BamAlignmentDecoderBase::getMapQ(D()); }
			uint32_t getBin() const { return BamAlignmentDecoderBase::getBin(D()); }
			uint32_t getLReadName() const { return BamAlignmentDecoderBase::getLReadName(D()); }
			uint32_t getFlags() const { return BamAlignmentDecoderBase::getFlags(D()); }
			uint32_t getNCigar() const { return BamAlignmentDecoderBase::getNCigar(D()); }
			char const * getName() const { return BamAlignmentDecoderBase::getReadName(D()); }

			// asks for the first 256 bytes of the buffer (a short read's whole record) to be
			// fetched for writing, ahead of a copy into it; a hint only, it reads nothing
			void prefetchForWrite() const
			{
				for (unsigned int l = 0; l < 4; ++l)
					__builtin_prefetch(data.begin() + 64 * l, 1);
			}

			uint64_t getNumPreCigarBytes() const { return BamAlignmentDecoderBase::getNumPreCigarBytes(D()); }
			uint64_t getNumCigarBytes() const { return BamAlignmentDecoderBase::getNumCigarBytes(D()); }
			uint64_t getNumPostCigarBytes() const { return recordLength - getNumPreCigarBytes() - getNumCigarBytes(); }
			uint64_t getNumPreSeqBytes() const { return BamAlignmentDecoderBase::getNumPreSeqBytes(D()); }
			uint64_t getNumSeqBytes() const { return BamAlignmentDecoderBase::getNumSeqBytes(D()); }
			uint64_t getNumPostSeqBytes() const { return recordLength - getNumPreSeqBytes() - getNumSeqBytes(); }

			std::string getCigarString() const { return BamAlignmentDecoderBase::getCigarString(D()); }
			template<typename array_type>
			uint64_t getCigarOperations(array_type & A) const { return BamAlignmentDecoderBase::getCigarOperations(D(), A); }

			/* flags */
			bool isPaired() const { return BamAlignmentDecoderBase::isPaired(getFlags()); }
			bool isProper() const { return BamAlignmentDecoderBase::isProper(getFlags()); }
			bool isUnmap() const { return BamAlignmentDecoderBase::isUnmap(getFlags()); }
			bool isMapped() const { return !isUnmap(); }
			bool isMateUnmap() const { return BamAlignmentDecoderBase::isMateUnmap(getFlags()); }
			bool isReverse() const { return BamAlignmentDecoderBase::isReverse(getFlags()); }
			bool isMateReverse() const { return BamAlignmentDecoderBase::isMateReverse(getFlags()); }
			bool isRead1() const { return BamAlignmentDecoderBase::isRead1(getFlags()); }
			bool isRead2() const { return BamAlignmentDecoderBase::isRead2(getFlags()); }
			bool isSecondary() const { return BamAlignmentDecoderBase::isSecondary(getFlags()); }
			bool isQCFail() const { return BamAlignmentDecoderBase::isQCFail(getFlags()); }
			bool isDup() const { return BamAlignmentDecoderBase::isDup(getFlags()); }
			bool isSupplementary() const { return BamAlignmentDecoderBase::isSupplementary(getFlags()); }

			/* derived values */
			uint64_t getReferenceLength() const { return BamAlignmentDecoderBase::getReferenceLength(D()); }
			int64_t getAlignmentStart() const { return BamAlignmentDecoderBase::getAlignmentStart(D()); }
			int64_t getAlignmentEnd() const { return BamAlignmentDecoderBase::getAlignmentEnd(D()); }
			int64_t getCoordinate() const { return isUnmap() ? -1 : BamAlignmentDecoderBase::getCoordinate(D()); }
			uint64_t getScore() const { return BamAlignmentDecoderBase::getScore(D()); }
			// [pos, pos + reference length - 1]; empty when unmapped or without reference bases
			tarvic::math::IntegerInterval<int64_t> getReferenceInterval() const
			{
				uint64_t const reflen = getReferenceLength();
				if (isUnmap() || !reflen)
					return tarvic::math::IntegerInterval<int64_t>::empty();
				return tarvic::math::IntegerInterval<int64_t>(getPos(), getPos() + static_cast<int64_t>(reflen) - 1);
			}
			static uint32_t hash32(uint8_t const * D) { return BamAlignmentDecoderBase::hash32(D); }
			uint32_t hash32() const { return BamAlignmentDecoderBase::hash32(D()); }

			/* sequence and quality */
			template<typename array_type>
			uint64_t decodeRead(array_type & A) const { return BamAlignmentDecoderBase::decodeRead(D(), A); }
			template<typename array_type>
			uint64_t decodeQual(array_type & A) const { return BamAlignmentDecoderBase::decodeQual(D(), A); }
			std::string getRead() const;
			std::string getQual() const;

			/* auxiliary fields */
			uint8_t const * getAux(char const * tag) const { return BamAlignmentDecoderBase::getAux(D(), recordLength, tag); }
			char const * getAuxString(char const * tag) const { return BamAlignmentDecoderBase::getAuxString(D(), recordLength, tag); }
			char const * getAuxString(std::string const & tag) const { return getAuxString(tag.c_str()); }
			bool hasAux(char const * tag) const { return BamAlignmentDecoderBase::hasAux(D(), recordLength, tag); }
			bool hasAux(std::string const & tag) const { return hasAux(tag.c_str()); }
			std::string getAuxAsString(char const * tag) const { return BamAlignmentDecoderBase::getAuxAsString(D(), recordLength, tag); }
			std::string getAuxAsString(std::string const & tag) const { return getAuxAsString(tag.c_str()); }
			char const * getReadGroup() const { return BamAlignmentDecoderBase::getReadGroup(D(), recordLength); }
			int64_t getRank(char const * tag = "ZR") const { return BamAlignmentDecoderBase::getRank(D(), recordLength, tag); }
			void filterOutAux(BamAuxFilterVector const & filter)
			{
				recordLength = BamAlignmentDecoderBase::filterOutAux(data.begin(), recordLength, filter);
			}
			// removes every field with the given tag (no allocation)
			void removeAuxTag(char const * tag);

			template<typename header_type>
			int64_t getReadGroupId(header_type const & header) const { return header.getReadGroupId(getReadGroup()); }
			template<typename header_type>
			int64_t getLibraryId(header_type const & header) const { return header.getLibraryId(getReadGroup()); }

			/* in-place writers */
			void putRefId(int32_t const v) { BamAlignmentEncoderBase::putRefId(data.begin(), v); }
			void putNextRefId(int32_t const v) { BamAlignmentEncoderBase::putNextRefId(data.begin(), v); }
			void putFlags(uint32_t const f) { BamAlignmentEncoderBase::putFlags(data.begin(), f); }

			/* appending aux fields (no field with the same tag is removed, except by putRank) */
			void putAuxString(std::string const & tag, std::string const & value);
			void putAuxNumber(std::string const & tag, char const type, int const value);
			void putAuxNumberArray(std::string const & tag, std::vector<uint8_t> const & values);
			// replaces an existing field of that tag by the rank tag form (B:C, 8 bytes, MSB first)
			void putRank(char const * tag, uint64_t const rank);
			void putRank(std::string const & tag, uint64_t const rank) { putRank(tag.c_str(), rank); }

			/* clips, CIGAR rewriting, MD and NM (BamAlignmentDecoderBase, BamAlignmentEncoderBase) */
			typedef BamAlignmentDecoderBase::cigar_pair_type cigar_pair_type;
			typedef BamAlignmentDecoderBase::cigar_pair_array_type cigar_pair_array_type;
			typedef BamAlignmentDecoderBase::md_token_array_type md_token_array_type;
			typedef BamAlignmentDecoderBase::char_array_type char_array_type;
			typedef tarvic::autoarray::AutoArray<uint32_t> code_array_type;

			uint64_t getFrontSoftClipping() const { return BamAlignmentDecoderBase::getFrontSoftClipping(D()); }
			uint64_t getFrontHardClipping() const { return BamAlignmentDecoderBase::getFrontHardClipping(D()); }
			uint64_t getBackSoftClipping() const { return BamAlignmentDecoderBase::getBackSoftClipping(D()); }
			uint64_t getBackHardClipping() const { return BamAlignmentDecoderBase::getBackHardClipping(D()); }
			CigarRunLengthDecoder getCigarRunLengthDecoder() const { return BamAlignmentDecoderBase::getCigarRunLengthDecoder(D()); }
			void putCigarLen(uint64_t const n) { BamAlignmentEncoderBase::putCigarLen(data.begin(), n); }
			void putSeqLen(uint64_t const n) { BamAlignmentEncoderBase::putSeqLen(data.begin(), n); }
			static bool traceHaveMatchOp(uint8_t const * D) { return BamAlignmentDecoderBase::traceHaveMatchOp(D); }
			bool traveHaveMatchOp() const { return BamAlignmentDecoderBase::traceHaveMatchOp(D()); }
			bool checkReadACGT() const { return BamAlignmentDecoderBase::checkReadACGT(D()); }

			uint64_t normalizeCigar(md_token_array_type & T, char_array_type & R, char_array_type & S, code_array_type & O,
				cigar_pair_array_type & P) const
			{
				return BamAlignmentDecoderBase::normalizeCigar(D(), recordLength, T, R, S, O, P);
			}
			// rewrites M operations as = and X (through the MD field); records without M stay untouched
			void ensureNormalizedCigar(md_token_array_type & T, char_array_type & R, char_array_type & S, code_array_type & O,
				cigar_pair_array_type & P, D_array_type & B)
			{
				if (traveHaveMatchOp())
				{
					uint64_t const n = normalizeCigar(T, R, S, O, P);
					replaceCigarString(P.begin(), n, B);
				}
			}

			/*
			 * Replaces the CIGAR by n (operation, length) pairs; name, sequence, qualities and aux
			 * fields stay byte for byte. The count is stored by putCigarLen; with at most 65,535
			 * operations the bin is then recomputed from the new reference span, above that the
			 * bin field holds the count's high bits. B is scratch and receives the old storage.
			 * The record changes only once the new bytes are complete.
			 */
			template<typename cigar_iterator>
			void replaceCigarString(cigar_iterator ops, uint64_t const n, D_array_type & B)
			{
				uint64_t const pre = getNumPreCigarBytes();
				uint64_t const post = getNumPostCigarBytes();
				buffer_type buffer(B, 0);
				buffer.reserveMore(pre + 4 * n + post);
				buffer.put(data.begin(), pre);
				BamAlignmentEncoderBase::encodeCigar(buffer, ops, static_cast<uint32_t>(n));
				buffer.put(data.begin() + pre + getNumCigarBytes(), post);
				takeRecordFrom(buffer, B);
				putCigarLen(n);
				if (n <= 0xFFFFu)
					BamAlignmentEncoderBase::putBin(data.begin(), static_cast<uint32_t>(computeBin()));
			}

			/*
			 * Replaces sequence and qualities by the n bases of seq (letters of "=ACMGRSVTWYHKDBN",
			 * either case; another character throws encodeSeq's error) and the n quality characters
			 * of qual (offset 33); the aux fields stay byte for byte. B as for replaceCigarString.
			 */
			void replaceSequence(BamSeqEncodeTable const & table, char const * seq, char const * qual, uint64_t const n,
				D_array_type & B);

			// MD and NM of this record against ref (refAvailable bases readable from ref)
			void calculateMd(MdStringComputationContext & context, char const * ref, uint64_t const refAvailable,
				bool const warnChanges = false, std::ostream * warnStream = nullptr) const
			{
				BamAlignmentDecoderBase::calculateMd(D(), recordLength, context, ref, refAvailable,
					BamAlignmentDecoderBase::getSeq(D()), static_cast<uint32_t>(getLseq()), warnChanges, warnStream);
			}
			uint64_t getMdTokens(md_token_array_type & T) const { return BamAlignmentDecoderBase::getMdTokens(D(), recordLength, T); }
			uint64_t getReferenceStretch(md_token_array_type & T, char_array_type & R, char_array_type & S) const
			{
				return BamAlignmentDecoderBase::getReferenceStretch(D(), recordLength, T, R, S);
			}
			bool getAuxAsNumber(char const * tag, int32_t & value) const
			{
				return BamAlignmentDecoderBase::getAuxAsNumber(D(), recordLength, tag, value);
			}

			private:
			// the buffer's bytes become the record; B receives the record's previous storage
			void takeRecordFrom(buffer_type & buffer, D_array_type & B)
			{
				recordLength = buffer.swapBuffer(data);
				B.swap(buffer.storage);
			}

			public:
			int64_t computeBin(unsigned int const minShift = 14, unsigned int const depth = 5) const
			{
				int64_t const pos = getPos();
				if (isMapped())
					return BamAlignmentReg2Bin::reg2bin(pos, pos + static_cast<int64_t>(getReferenceLength()), minShift, depth);
				else if (pos >= 0)
					return BamAlignmentReg2Bin::reg2bin(pos, pos + 1, minShift, depth);
				else
					return BamAlignmentReg2Bin::reg2bin(-1, 0, minShift, depth);
			}

			/* validity */
			BamAlignmentValidityResult valid() const { return BamAlignmentDecoderBase::valid(D(), recordLength); }
			template<typename header_type>
			BamAlignmentValidityResult valid(header_type const & header) const
			{
				return BamAlignmentDecoderBase::valid(D(), recordLength, header);
			}
			// throws "Invalid alignment: " + the printed result when valid() fails
			void checkAlignment() const;
			[[noreturn]] static void throwInvalid(BamAlignmentValidityResult const & r);

			/*
			 * A record read from a BAM file whose CIGAR is the standard placeholder (first
			 * operation <l_seq>S, real CIGAR in a CG:B:I or CG:B:i field) gets its real CIGAR back:
			 * the CG field is removed, a count of 65,536 or more is stored in the big-CIGAR form.
			 * Returns true when the record was changed. Expects a record that passed valid().
			 */
			bool convertStandardBigCigar();

			// the record as one SAM line without newline (BamAlignmentDecoderBase::formatAlignment)
			std::string formatAlignment(BamHeader const & header, BamFormatAuxiliary & aux) const;
			std::string formatAlignment(BamHeader const & header) const;
		};
	}
}
#endif
