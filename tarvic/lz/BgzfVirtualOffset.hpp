/*
 * BgzfVirtualOffset: address of a byte in a BGZF file, (file offset of its block << 16) |
 * (offset inside the block's uncompressed data). Ordered as the 64-bit value.
 */
#ifndef TARVIC_LZ_BGZFVIRTUALOFFSET_HPP
#define TARVIC_LZ_BGZFVIRTUALOFFSET_HPP

#include <cstdint>
#include <ostream>

namespace tarvic
{
	namespace lz
	{
		// Packs a block address and a position inside that block into one integer, so that a
		// single number can be stored and compared. The constructors build the packed value, the
		// two getters take it apart again, and comparisons and printing go through the same value.
		struct BgzfVirtualOffset
		{
			uint64_t voffset;

			BgzfVirtualOffset() : voffset(0) {}
			explicit BgzfVirtualOffset(uint64_t const rvoffset) : voffset(rvoffset) {}
			// Block offset 5 and suboffset 7 give 5 * 65536 + 7 = 327687. The mask keeps a larger
			// suboffset from spilling into the block part (65536 becomes 0); a block offset has to
			// stay below 2^48, or its top bits are shifted out.
			BgzfVirtualOffset(uint64_t const blockoffset, uint64_t const suboffset)
			: voffset((blockoffset << 16) | (suboffset & 0xffffull)) {}
			BgzfVirtualOffset(BgzfVirtualOffset const & o) = default;
			BgzfVirtualOffset & operator=(BgzfVirtualOffset const & o) = default;

			uint64_t getBlockOffset() const { return voffset >> 16; }
			uint64_t getSubOffset() const { return voffset & 0xffffull; }
			uint64_t get() const { return voffset; }

			bool operator==(BgzfVirtualOffset const & o) const { return voffset == o.voffset; }
			bool operator!=(BgzfVirtualOffset const & o) const { return voffset != o.voffset; }
			bool operator<(BgzfVirtualOffset const & o) const { return voffset < o.voffset; }
			bool operator<=(BgzfVirtualOffset const & o) const { return voffset <= o.voffset; }
			bool operator>(BgzfVirtualOffset const & o) const { return voffset > o.voffset; }
			bool operator>=(BgzfVirtualOffset const & o) const { return voffset >= o.voffset; }
		};

		inline std::ostream & operator<<(std::ostream & out, BgzfVirtualOffset const & o)
		{
			return out << "BgzfVirtualOffset(" << o.getBlockOffset() << "," << o.getSubOffset() << ")";
		}
	}
}
#endif
