/*
 * BamRange: one region of a range query: a reference (name and id in the header) and a 0-based
 * half-open interval [start, end) on it.
 *
 * operator()(record): 0 when the record lies before the range, 1 inside it, 3 after it
 * (records of reference -1 count as before every range). getChunks(index): the index's chunks
 * that may hold the range's records. toStream: "Class(name,id,[start,end))".
 */
#ifndef TARVIC_ALNIO_BAMRANGE_HPP
#define TARVIC_ALNIO_BAMRANGE_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamIndex.hpp>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamRange
		{
			typedef BamRange this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			std::string name;
			int64_t refid;
			int64_t start;
			int64_t end;

			BamRange(std::string const & rname, int64_t const rrefid, int64_t const rstart, int64_t const rend)
			: name(rname), refid(rrefid), start(rstart), end(rend) {}
			virtual ~BamRange() {}

			virtual int operator()(BamAlignment const & algn) const = 0;
			virtual std::ostream & toStream(std::ostream & out) const = 0;
			virtual int64_t getRefID() const { return refid; }
			virtual std::pair<int64_t, int64_t> getRange() const { return std::pair<int64_t, int64_t>(start, end); }
			virtual std::vector<BamIndex::chunk_type> getChunks(BamIndex const & index) const
			{
				return index.reg2chunks(refid, start, end);
			}

			// end of the record's span on the reference; a record without reference span (no
			// CIGAR, or unmapped) covers its one base, as the other indexing tools count it
			static int64_t spanEnd(BamAlignment const & algn)
			{
				int64_t const pos = algn.getPos();
				int64_t const len = static_cast<int64_t>(algn.getReferenceLength());
				return (algn.isUnmap() || len == 0) ? pos + 1 : pos + len;
			}

			protected:
			// -1 before, 0 on the range's reference, 1 after
			int compareRef(BamAlignment const & algn) const
			{
				int64_t const r = algn.getRefID();
				if (r < 0 || r < refid)
					return -1;
				if (r > refid)
					return 1;
				return 0;
			}
			std::ostream & put(std::ostream & out, char const * cls) const
			{
				return out << cls << name << "," << refid << ",[" << start << "," << end << "))";
			}
		};

		inline std::ostream & operator<<(std::ostream & out, BamRange const & R)
		{
			return R.toStream(out);
		}
	}
}
#endif
