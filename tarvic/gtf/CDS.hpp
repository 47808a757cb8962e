/*
 * CDS: one coding part (CDS line) of an annotation, six 8-byte words (the order is that of the
 * cache file's record image). start and end are 1-based inclusive (getFrom() = start - 1 and
 * getTo() = end give the 0-based half-open interval); strand is 1 for "+" and 0 for "-"; frame is
 * column 8; exon_index the index of the exon it belongs to.
 *
 * operator== compares every word and writes "CDS(...)!=CDS(...)" to standard error when the two
 * differ. The default constructor leaves the fields unset.
 */
#ifndef TARVIC_GTF_CDS_HPP
#define TARVIC_GTF_CDS_HPP

#include <tarvic/gtf/RecordImage.hpp>

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace gtf
	{
		struct CDS : public RecordImageMembers<CDS>
		{
			static constexpr char const * recordName = "CDS";

			uint64_t id;
			uint64_t start;
			uint64_t end;
			uint64_t strand;
			uint64_t frame;
			uint64_t exon_index;

			CDS() {}
			CDS(uint64_t const rid, uint64_t const rstart, uint64_t const rend, bool const rstrand,
				uint64_t const rframe, uint64_t const rexon_index)
			: id(rid), start(rstart), end(rend), strand(rstrand ? 1 : 0), frame(rframe), exon_index(rexon_index)
			{
			}

			uint64_t getFrom() const { return start - 1; }
			uint64_t getTo() const { return end; }

			std::string toString() const { return RecordImage<CDS>::toString(recordName, *this); }
			bool operator==(CDS const & o) const { return RecordImage<CDS>::reportInequality(*this, o); }
		};
		static_assert(sizeof(CDS) == 48);
	}
}
#endif
