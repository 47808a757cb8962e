/*
 * SamInfo: parses SAM body lines (SAMv1) into encoded BAM records.
 *
 * SamInfo(header, target): builds the reference-name lookup from the header (in header order) and
 * keeps a pointer to the target record, which receives every parsed line.
 * parseSamLine(a, e): parses the line [a, e); *e must be the line's '\n'. Splits the eleven
 * mandatory columns, checks them against the SAM rules, encodes the record with the optional
 * fields and hands it to the target by exchanging storage. Every violation throws a
 * TarvicException quoting the offending text; the target then keeps its previous record.
 * Stricter than the bare column rules so that no record leaves here that the BAM validity check
 * rejects or that would be stored with a wrapped value: numbers out
 * of their field's range are errors, CIGAR lengths must be below 2^28, RNAME and RNEXT must be
 * "*", "=" (RNEXT) or a reference of the header, a B array needs one of the subtypes cCsSiIf and
 * a type-A value must be a printable character other than space.
 * Accepted as other SAM readers do: numbers with a leading '+', a CRLF line end (the '\r' is
 * dropped), and sequence letters of the SAM class without a BAM code (U, E, '.', ...), which are
 * stored as N with one warning per SamInfo. Refused: QUAL other than "*" when SEQ is "*".
 * Texts from the line are quoted in messages with at most 256 characters.
 */
#ifndef TARVIC_ALNIO_SAMINFO_HPP
#define TARVIC_ALNIO_SAMINFO_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentEncoderBase.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamSeqEncodeTable.hpp>
#include <tarvic/alnio/ReferenceNameIndex.hpp>
#include <tarvic/alnio/SamInfoBase.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/fastx/EntityBuffer.hpp>
#include <tarvic/math/DecimalNumberParser.hpp>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct SamInfo : public SamInfoBase
		{
			typedef SamInfo this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef tarvic::fastx::EntityBuffer<uint8_t> buffer_type;

			char const * qname; sam_info_base_field_status qnamedefined; uint64_t qnamelen;
			int32_t flag;
			char const * rname; sam_info_base_field_status rnamedefined; uint64_t rnamelen;
			int32_t pos;
			int32_t mapq;
			char const * cigar; sam_info_base_field_status cigardefined; uint64_t cigarlen;
			char const * rnext; sam_info_base_field_status rnextdefined; uint64_t rnextlen;
			int32_t pnext;
			int32_t tlen;
			char const * seq; sam_info_base_field_status seqdefined; uint64_t seqlen;
			tarvic::autoarray::AutoArray<char> qualfill;
			char const * qual; sam_info_base_field_status qualdefined; uint64_t quallen;

			Column fields[11];

			std::vector<std::pair<int, int>> cigop;
			uint64_t cigopnum;

			BamSeqEncodeTable seqenc;
			// reference name to index: a compact hash index (a header may hold millions of names)
			ReferenceNameIndex refnames;
			buffer_type buffer;
			BamAlignment * target;

			private:
			tarvic::math::DecimalNumberParser numparser;
			std::istringstream floatstream;
			std::vector<int64_t> intarray;
			std::vector<float> floatarray;
			std::string seqfill;
			bool warneduncoded;
			char const * linea;
			char const * linee;

			public:
			SamInfo(BamHeader const & header, BamAlignment * rtarget);

			void parseSamLine(char const * a, char const * e);
			void parseSamLine(Column const * columns);
			void parseCigar(char const * a, char const * e);
			int64_t getRefIdForName(char const * a, char const * e) const;

			template<typename N, char subtype>
			void parseNumberArray(char const * fa, char const * fe, char const * p);

			private:
			void parseAuxField(char const * fa, char const * fe);
			void mapUncodedBases();
			bool parseFloat(char const * a, char const * e, float & f, bool & rest);
			int32_t lookupRef(char const * a, uint64_t n, char const * what) const;
		};
	}
}
#endif
