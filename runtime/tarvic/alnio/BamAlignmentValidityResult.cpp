/*
 * Turns validity codes into text for messages. The overload for a full result prints its code
 * through the overload for the bare code, then appends the stored text if there is one.
 */
#include <tarvic/alnio/BamAlignmentValidityResult.hpp>

namespace tarvic
{
	namespace alnio
	{
		std::ostream & operator<<(std::ostream & out, tarvic_alnio_alignment_validity const v)
		{
			// Without a default label, a compiler that warns about unhandled enumerators can point
			// out a new code that has no text here.
			switch (v)
			{
				case validity_ok: return out << "validity_ok";
				case validity_record_too_short: return out << "validity_record_too_short (record shorter than 32 bytes)";
				case validity_name_unterminated: return out << "validity_name_unterminated (read name has no terminating NUL)";
				case validity_name_length_mismatch: return out << "validity_name_length_mismatch (l_read_name does not match the read name)";
				case validity_cigar_past_end: return out << "validity_cigar_past_end (CIGAR extends beyond the record)";
				case validity_seq_past_end: return out << "validity_seq_past_end (sequence extends beyond the record)";
				case validity_qual_past_end: return out << "validity_qual_past_end (quality extends beyond the record)";
				case validity_cigar_seq_mismatch: return out << "validity_cigar_seq_mismatch (query length of CIGAR does not match the sequence length)";
				case validity_bad_cigar_op: return out << "validity_bad_cigar_op (unknown CIGAR operation)";
				case validity_bad_name_char: return out << "validity_bad_name_char (read name contains an invalid character)";
				case validity_empty_name: return out << "validity_empty_name (read name is empty)";
				case validity_bad_pos: return out << "validity_bad_pos (position is below -1)";
				case validity_bad_next_pos: return out << "validity_bad_next_pos (mate position is below -1)";
				case validity_bad_tlen: return out << "validity_bad_tlen (template length out of range)";
				case validity_bad_qual: return out << "validity_bad_qual (quality value out of range)";
				case validity_bad_refid: return out << "validity_bad_refid (reference id out of range)";
				case validity_bad_next_refid: return out << "validity_bad_next_refid (mate reference id out of range)";
				case validity_bad_aux: return out << "validity_bad_aux (malformed auxiliary fields)";
			}
			// Reached only by a value that has no case, for example 20, which prints as
			// "validity_unknown(20)". The cast to int matters: streaming v itself would select
			// this same operator and recurse without end.
			return out << "validity_unknown(" << static_cast<int>(v) << ")";
		}

		std::ostream & operator<<(std::ostream & out, BamAlignmentValidityResult const & v)
		{
			out << v.validity;
			// text is null when the result was built from a code alone, so it must be tested
			// before it is dereferenced.
			if (v.text)
				out << ": " << *(v.text);
			return out;
		}
	}
}
