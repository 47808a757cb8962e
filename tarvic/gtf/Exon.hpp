/*
 * Exon: one exon line of an annotation, eight 8-byte words (the order is that of the cache file's
 * record image). start and end are the GTF's 1-based inclusive columns; the exon's 0-based
 * half-open interval is [getFrom(), getTo()) = [start - 1, end), and getInterval() is the closed
 * 0-based interval [getFrom(), getTo() - 1]. transcript_index is the index of its transcript,
 * [cds_start, cds_end) its range of CDS parts; strand is 1 for "+" and 0 for "-".
 *
 * Exon(from, to) is a search key over the 0-based half-open [from, to) (start = from + 1,
 * end = to, other fields unset). operator== compares every word silently. The default
 * constructor leaves the fields unset.
 */
#ifndef TARVIC_GTF_EXON_HPP
#define TARVIC_GTF_EXON_HPP

#include <tarvic/gtf/RecordImage.hpp>
#include <tarvic/math/IntegerInterval.hpp>

#include <cstdint>
#include <istream>
#include <ostream>

namespace tarvic
{
	namespace gtf
	{
		struct Exon : public RecordImageMembers<Exon>
		{
			static constexpr char const * recordName = "Exon";

			uint64_t id;
			uint64_t exon_id_offset;
			uint64_t start;
			uint64_t end;
			uint64_t strand;
			uint64_t transcript_index;
			uint64_t cds_start;
			uint64_t cds_end;

			Exon() {}
			Exon(uint64_t const from, uint64_t const to) : start(from + 1), end(to) {}
			Exon(uint64_t const rid, uint64_t const rexon_id_offset, uint64_t const rstart, uint64_t const rend,
				bool const rstrand, uint64_t const rtranscript_index, uint64_t const rcds_start, uint64_t const rcds_end)
			: id(rid), exon_id_offset(rexon_id_offset), start(rstart), end(rend), strand(rstrand ? 1 : 0),
			  transcript_index(rtranscript_index), cds_start(rcds_start), cds_end(rcds_end)
			{
			}

			uint64_t getFrom() const { return start - 1; }
			uint64_t getTo() const { return end; }
			tarvic::math::IntegerInterval<int64_t> getInterval() const
			{
				return tarvic::math::IntegerInterval<int64_t>(static_cast<int64_t>(getFrom()), static_cast<int64_t>(getTo()) - 1);
			}

			bool operator==(Exon const & o) const { return RecordImage<Exon>::equal(*this, o); }
		};
		static_assert(sizeof(Exon) == 64);
	}
}
#endif
