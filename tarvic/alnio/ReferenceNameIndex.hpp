/*
 * ReferenceNameIndex: the lookup from reference name to reference index that the SAM parser
 * runs for RNAME and RNEXT of every line.
 *
 * ReferenceNameIndex(names): copies the names (in header order) into one character pool and
 * indexes them in an open-addressing table of 32-bit slots (at most half full, linear probing,
 * EvaHash of the name), so a header of a million references costs about 17 bytes per
 * reference beyond the names themselves, and a lookup one hash and, as a rule, one comparison.
 * lookup(a, e): the index of the name [a, e), or -1 when the header has no such name or has it
 * more than once (BamHeader refuses repeated names; the index does not rely on that).
 * firstRepeated(): the index of the first reference whose name an earlier one has, or -1.
 * The index holds no reference to the header. Throws only std::bad_alloc.
 */
#ifndef TARVIC_ALNIO_REFERENCENAMEINDEX_HPP
#define TARVIC_ALNIO_REFERENCENAMEINDEX_HPP

#include <tarvic/alnio/Chromosome.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct ReferenceNameIndex
		{
			explicit ReferenceNameIndex(std::vector<Chromosome> const & chromosomes);

			int64_t lookup(char const * a, char const * e) const;
			uint64_t size() const { return offsets.size() - 1; }
			int64_t firstRepeated() const { return repeated; }

			private:
			static constexpr uint32_t empty = 0xFFFFFFFFu;
			// names repeated in the header: their slot holds ambiguous | the first index
			static constexpr uint32_t ambiguous = 0x80000000u;

			std::string pool;
			std::vector<uint64_t> offsets;
			std::vector<uint32_t> slots;
			uint64_t mask;
			int64_t repeated;

			static uint64_t hashName(char const * a, uint64_t n);
			bool equals(uint32_t id, char const * a, uint64_t n) const;
		};
	}
}
#endif
