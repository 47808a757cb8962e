/*
 * Gene: one gene line of an annotation, ten 8-byte words (the order is that of the cache file's
 * record image). Offsets point into the annotation's text pool; [transcripts_start,
 * transcripts_end) is the gene's range of transcripts; start and end are the GTF's 1-based
 * inclusive columns 4 and 5; strand is 1 for "+" and 0 for "-". chr_id is the index of the
 * chromosome name among the annotation's sorted distinct names; the constructor sets it to the
 * largest value, the parser fills it in once the whole file is read.
 *
 * operator== compares every word and writes "Gene(...)!=Gene(...)" to standard error when the
 * two differ. The default constructor leaves the fields unset.
 */
#ifndef TARVIC_GTF_GENE_HPP
#define TARVIC_GTF_GENE_HPP

#include <tarvic/gtf/RecordImage.hpp>

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace gtf
	{
		struct Gene : public RecordImageMembers<Gene>
		{
			static constexpr char const * recordName = "Gene";

			uint64_t chr_name_offset;
			uint64_t chr_id;
			uint64_t gene_id_offset;
			uint64_t gene_name_offset;
			uint64_t transcripts_start;
			uint64_t transcripts_end;
			uint64_t start;
			uint64_t end;
			uint64_t id;
			uint64_t strand;

			Gene() {}
			Gene(uint64_t const rchr_name_offset, uint64_t const rgene_id_offset, uint64_t const rgene_name_offset,
				uint64_t const rtranscripts_start, uint64_t const rtranscripts_end, uint64_t const rstart,
				uint64_t const rend, uint64_t const rid, bool const rstrand)
			: chr_name_offset(rchr_name_offset), chr_id(std::numeric_limits<uint64_t>::max()),
			  gene_id_offset(rgene_id_offset), gene_name_offset(rgene_name_offset),
			  transcripts_start(rtranscripts_start), transcripts_end(rtranscripts_end), start(rstart), end(rend),
			  id(rid), strand(rstrand ? 1 : 0)
			{
			}

			std::string toString() const { return RecordImage<Gene>::toString(recordName, *this); }
			bool operator==(Gene const & o) const { return RecordImage<Gene>::reportInequality(*this, o); }
		};
		static_assert(sizeof(Gene) == 80);
	}
}
#endif
