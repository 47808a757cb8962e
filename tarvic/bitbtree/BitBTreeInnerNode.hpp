/*
 * BitBTreeInnerNode<k>: an inner node of the bit B-tree with room for 2 * k children (16 for
 * k = 8) and the number of entries in use. All zero at construction.
 */
#ifndef TARVIC_BITBTREE_BITBTREEINNERNODE_HPP
#define TARVIC_BITBTREE_BITBTREEINNERNODE_HPP

#include <tarvic/bitbtree/BitBTreeInnerNodeData.hpp>

namespace tarvic
{
	namespace bitbtree
	{
		template<unsigned int k>
		struct BitBTreeInnerNode
		{
			static constexpr unsigned int fanout = 2 * k;

			BitBTreeInnerNodeData D[fanout];
			uint32_t dataFilled;

			BitBTreeInnerNode() : D(), dataFilled(0) {}
		};
	}
}
#endif
