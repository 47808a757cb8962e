/*
 * BitBTreeLeaf<w>: a leaf block of the bit B-tree, one UInt of w words (64 * w bits).
 */
#ifndef TARVIC_BITBTREE_BITBTREELEAF_HPP
#define TARVIC_BITBTREE_BITBTREELEAF_HPP

#include <tarvic/uint/UInt.hpp>

namespace tarvic
{
	namespace bitbtree
	{
		template<unsigned int w>
		struct BitBTreeLeaf
		{
			tarvic::uint::UInt<w> data;
		};
	}
}
#endif
