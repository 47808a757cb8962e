/*
 * BitBTreeInnerNodeData: one child entry of an inner node of the bit B-tree: the child's node
 * id, the number of bits below it and the number of one bits among them. Zero at construction.
 */
#ifndef TARVIC_BITBTREE_BITBTREEINNERNODEDATA_HPP
#define TARVIC_BITBTREE_BITBTREEINNERNODEDATA_HPP

#include <cstdint>

namespace tarvic
{
	namespace bitbtree
	{
		struct BitBTreeInnerNodeData
		{
			uint32_t node;
			uint64_t bits;
			uint64_t ones;

			BitBTreeInnerNodeData() : node(0), bits(0), ones(0) {}
			BitBTreeInnerNodeData(uint32_t const rnode, uint64_t const rbits, uint64_t const rones)
			: node(rnode), bits(rbits), ones(rones) {}
		};
	}
}
#endif
