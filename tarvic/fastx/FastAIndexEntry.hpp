/*
 * FastAIndexEntry: one line of a FASTA index (.fai): the sequence name as written in the index,
 * its number of bases, the byte offset of its first base, the bases per line and the bytes per
 * line (line end included). A sequence without lines has -1 for both line values in the index
 * text; it is held here as the unsigned image of -1 (all bits set).
 */
#ifndef TARVIC_FASTX_FASTAINDEXENTRY_HPP
#define TARVIC_FASTX_FASTAINDEXENTRY_HPP

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		struct FastAIndexEntry
		{
			std::string name;
			uint64_t length;
			uint64_t offset;
			uint64_t lineBases;
			uint64_t lineWidth;

			FastAIndexEntry() : name(), length(0), offset(0), lineBases(0), lineWidth(0) {}
			FastAIndexEntry(std::string const & rname, uint64_t const rlength, uint64_t const roffset,
				uint64_t const rlineBases, uint64_t const rlineWidth)
			: name(rname), length(rlength), offset(roffset), lineBases(rlineBases), lineWidth(rlineWidth) {}

			bool operator==(FastAIndexEntry const & o) const
			{
				return name == o.name && length == o.length && offset == o.offset && lineBases == o.lineBases && lineWidth == o.lineWidth;
			}
		};
	}
}
#endif
