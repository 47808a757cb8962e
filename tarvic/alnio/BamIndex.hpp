/*
 * BamIndex: a BAI or CSI index (SAM/BAM format standard) read into memory.
 *
 * BamIndex(in): reads the index from the stream; throws a TarvicException for an unreadable or
 * unknown magic, CSI aux data cut short or any integer missing. Counts read from the file are
 * never used to allocate ahead of the data: memory grows only with what was actually read.
 * getBin(refid, bin): the bin, or nullptr when the reference or the bin does not exist.
 * reg2bins(refid, beg, end, out): the existing bins among the candidate bins of [beg, end);
 * bin 0 is always a candidate (a record spanning a level-1 boundary lies in it).
 * reg2chunks(refid, beg, end): the merged, ascending chunks of those bins (touching chunks merge).
 * The linear index is not consulted.
 * BamIndex(bam file name): the index of a BAM file, found by name: with base the name without a
 * final ".bam", the first of base.csi, name.csi, base.bai and name.bai that can be opened is read
 * (BAI or CSI by its magic); when none can, the name itself is read as an index if it opens;
 * otherwise throws "BamIndex::BamIndex(std::string const &): Cannot find index <name>".
 * readIndexFile(index file name): the index in that file, plain or BGZF compressed.
 * getRefs(): the per-reference bins and linear indexes.
 */
#ifndef TARVIC_ALNIO_BAMINDEX_HPP
#define TARVIC_ALNIO_BAMINDEX_HPP

#include <tarvic/alnio/BamIndexRef.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamIndex
		{
			typedef BamIndex this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef BamIndexBin::chunk_type chunk_type;

			uint32_t min_shift;
			uint32_t depth;
			std::vector<BamIndexRef> refs;

			explicit BamIndex(std::istream & in);
			explicit BamIndex(std::string const & filename);

			std::vector<BamIndexRef> const & getRefs() const { return refs; }
			static unique_ptr_type readIndexFile(std::string const & indexname);

			BamIndexBin const * getBin(int64_t const refid, uint64_t const bin) const;
			uint64_t reg2bins(int64_t const refid, int64_t beg, int64_t end, std::vector<BamIndexBin const *> & out) const;
			std::vector<chunk_type> reg2chunks(int64_t const refid, int64_t const beg, int64_t const end) const;

			private:
			void init(std::istream & in);
			static uint64_t getLEInteger(std::istream & in, unsigned int const length);
		};
	}
}
#endif
