/*
 * Transcript: one transcript line of an annotation, eleven 8-byte words (the order is that of the
 * cache file's record image). [exons_start, exons_end) is its range of exons, gene_index the index
 * of its gene, [tags_start, tags_end) its range of "tag" values; start and end are 1-based
 * inclusive; strand is 1 for "+" and 0 for "-". transcript_support_level is -1 when the
 * attribute is absent or not a plain unsigned number.
 *
 * operator== compares every word silently. The default constructor leaves the fields unset.
 */
#ifndef TARVIC_GTF_TRANSCRIPT_HPP
#define TARVIC_GTF_TRANSCRIPT_HPP

#include <tarvic/gtf/RecordImage.hpp>

#include <cstdint>
#include <istream>
#include <ostream>

namespace tarvic
{
	namespace gtf
	{
		struct Transcript : public RecordImageMembers<Transcript>
		{
			static constexpr char const * recordName = "Transcript";

			uint64_t transcript_id_offset;
			uint64_t exons_start;
			uint64_t exons_end;
			uint64_t strand;
			uint64_t gene_index;
			uint64_t start;
			uint64_t end;
			uint64_t id;
			uint64_t tags_start;
			uint64_t tags_end;
			int64_t transcript_support_level;

			Transcript() {}
			Transcript(uint64_t const rtranscript_id_offset, uint64_t const rexons_start, uint64_t const rexons_end,
				bool const rstrand, uint64_t const rgene_index, uint64_t const rstart, uint64_t const rend,
				uint64_t const rid, uint64_t const rtags_start, uint64_t const rtags_end,
				int64_t const rtranscript_support_level)
			: transcript_id_offset(rtranscript_id_offset), exons_start(rexons_start), exons_end(rexons_end),
			  strand(rstrand ? 1 : 0), gene_index(rgene_index), start(rstart), end(rend), id(rid),
			  tags_start(rtags_start), tags_end(rtags_end), transcript_support_level(rtranscript_support_level)
			{
			}

			bool operator==(Transcript const & o) const { return RecordImage<Transcript>::equal(*this, o); }
		};
		static_assert(sizeof(Transcript) == 88);
	}
}
#endif
