/*
 * BamAlignmentValidityResult: the numbered outcome of the structural record check.
 *
 * validity holds the code of the first failed test (validity_ok when the record passes); text
 * is set only for validity_bad_name_char and holds the read name with non-printable bytes
 * escaped. operator<< writes a short description of the code (and the name for code 9).
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTVALIDITYRESULT_HPP
#define TARVIC_ALNIO_BAMALIGNMENTVALIDITYRESULT_HPP

#include <memory>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		enum tarvic_alnio_alignment_validity
		{
			validity_ok = 0,
			validity_record_too_short = 1,
			validity_name_unterminated = 2,
			validity_name_length_mismatch = 3,
			validity_cigar_past_end = 4,
			validity_seq_past_end = 5,
			validity_qual_past_end = 6,
			validity_cigar_seq_mismatch = 7,
			validity_bad_cigar_op = 8,
			validity_bad_name_char = 9,
			validity_empty_name = 10,
			validity_bad_pos = 11,
			validity_bad_next_pos = 12,
			validity_bad_tlen = 13,
			validity_bad_qual = 14,
			validity_bad_refid = 15,
			validity_bad_next_refid = 16,
			validity_bad_aux = 17
		};

		struct BamAlignmentValidityResult
		{
			tarvic_alnio_alignment_validity validity;
			std::unique_ptr<std::string> text;

			BamAlignmentValidityResult(tarvic_alnio_alignment_validity const rvalidity = validity_ok)
			: validity(rvalidity) {}
			BamAlignmentValidityResult(tarvic_alnio_alignment_validity const rvalidity, std::unique_ptr<std::string> rtext)
			: validity(rvalidity), text(std::move(rtext)) {}
			BamAlignmentValidityResult(BamAlignmentValidityResult && o) noexcept
			: validity(o.validity), text(std::move(o.text)) {}
			BamAlignmentValidityResult & operator=(BamAlignmentValidityResult && o) noexcept
			{
				validity = o.validity;
				text = std::move(o.text);
				return *this;
			}

			operator tarvic_alnio_alignment_validity() const { return validity; }
		};

		std::ostream & operator<<(std::ostream & out, tarvic_alnio_alignment_validity const v);
		std::ostream & operator<<(std::ostream & out, BamAlignmentValidityResult const & v);
	}
}
#endif
