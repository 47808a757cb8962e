/*
 * BitBTree<k, w>: a fixed number of bits kept in a balanced tree, so that setting a bit, the
 * rank of a position and the position of the r-th one bit all take time proportional to the
 * tree's depth. Leaves are blocks of 64 * w bits (UInt<w>, least significant bit first); inner
 * nodes hold up to 2 * k children with each child's bit count and one count. The circular hash
 * of the mate collation uses BitBTree<8, 8> (512-bit leaves, 16 children per node) to mark
 * where entries start in its byte ring.
 *
 * Calls:
 *  - BitBTree(n, v): n bits, all equal to v. A tree of 0 bits is empty.
 *  - setBitQuick(i, b) -> true when bit i changed. i must be below size() (fatal assertion).
 *  - inverseSelect1(i) -> (bit i, number of one bits at positions 0..i inclusive).
 *  - select1(r) -> position of the one bit of zero-based rank r.
 *  - next1(i) -> first one bit at or after i, wrapping to the first one bit of the tree; at
 *    least one bit must be set (fatal assertion).
 *  - hasNext1(), count1(), size().
 * Positions and ranks beyond the tree throw std::out_of_range; allocation failure throws.
 */
#ifndef TARVIC_BITBTREE_BITBTREE_HPP
#define TARVIC_BITBTREE_BITBTREE_HPP

#include <tarvic/bitbtree/BitBTreeInnerNode.hpp>
#include <tarvic/bitbtree/BitBTreeLeaf.hpp>
#include <tarvic/bitbtree/BlockNodeAllocator.hpp>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace bitbtree
	{
		template<unsigned int k, unsigned int w>
		struct BitBTree
		{
			typedef BitBTree<k, w> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			typedef BitBTreeInnerNode<k> inner_node_type;
			typedef BitBTreeLeaf<w> leaf_type;
			typedef BlockNodeAllocator<inner_node_type> inner_allocator_type;
			typedef BlockNodeAllocator<leaf_type> leaf_allocator_type;

			static constexpr uint32_t leafflag = 0x80000000u;
			static constexpr uint64_t leafbits = 64ull * w;
			static constexpr unsigned int fanout = 2 * k;
			// 2^31 node ids of 2^9 bits each bound the depth far below this
			static constexpr unsigned int maxdepth = 64;

			uint32_t root;
			uint64_t bits;
			uint64_t ones;
			bool empty;
			uint64_t depth;
			std::shared_ptr<inner_allocator_type> sinnerallocator;
			inner_allocator_type * innerallocator;
			std::shared_ptr<leaf_allocator_type> sleafallocator;
			leaf_allocator_type * leafallocator;

			static bool isLeaf(uint32_t const id) { return (id & leafflag) != 0; }

			// a call outside the contract is a programming error
			[[noreturn]] static void fatal(char const * msg)
			{
				std::fputs(msg, stderr);
				std::fputc('\n', stderr);
				std::abort();
			}

			BitBTree(uint64_t const n, bool const v)
			: root(0), bits(0), ones(0), empty(true), depth(0),
			  sinnerallocator(new inner_allocator_type(0)), innerallocator(sinnerallocator.get()),
			  sleafallocator(new leaf_allocator_type(leafflag)), leafallocator(sleafallocator.get())
			{
				if (!n)
					return;

				std::vector<BitBTreeInnerNodeData> T;
				for (uint64_t low = 0; low < n; low += leafbits)
				{
					uint64_t const c = std::min<uint64_t>(leafbits, n - low);
					uint32_t const id = leafallocator->allocate();
					if (v)
					{
						leaf_type & L = leafallocator->get(id);
						for (uint64_t i = 0; i < c; ++i)
							L.data.setBit(i, true);
					}
					T.push_back(BitBTreeInnerNodeData(id, c, v ? c : 0));
				}

				while (T.size() > 1)
				{
					std::vector<BitBTreeInnerNodeData> N;
					for (uint64_t low = 0; low < T.size(); low += fanout)
					{
						uint64_t const high = std::min<uint64_t>(low + fanout, T.size());
						uint32_t const id = innerallocator->allocate();
						inner_node_type & I = innerallocator->get(id);
						uint64_t sbits = 0, sones = 0;
						for (uint64_t i = low; i < high; ++i)
						{
							I.D[i - low] = T[i];
							sbits += T[i].bits;
							sones += T[i].ones;
						}
						I.dataFilled = static_cast<uint32_t>(high - low);
						N.push_back(BitBTreeInnerNodeData(id, sbits, sones));
					}
					T.swap(N);
					depth += 1;
				}

				root = T[0].node;
				bits = T[0].bits;
				ones = T[0].ones;
				empty = false;
				if (bits != n)
					fatal("BitBTree: bit count mismatch after construction");
			}

			uint64_t size() const { return empty ? 0 : bits; }
			uint64_t count1() const { return empty ? 0 : ones; }
			bool hasNext1() const { return count1() > 0; }

			bool setBitQuick(uint64_t i, bool const b)
			{
				if (empty || i >= bits)
					fatal("BitBTree::setBitQuick: position out of range");

				uint64_t * path[maxdepth];
				unsigned int pathlen = 0;
				uint32_t node = root;

				while (!isLeaf(node))
				{
					inner_node_type & I = innerallocator->get(node);
					unsigned int j = 0;
					for (; j < I.dataFilled; ++j)
					{
						if (i < I.D[j].bits)
							break;
						i -= I.D[j].bits;
					}
					if (j == I.dataFilled)
						throw std::out_of_range("setBitQuick: Position does not exist.");
					path[pathlen++] = &I.D[j].ones;
					node = I.D[j].node;
				}

				tarvic::uint::UInt<w> & U = leafallocator->get(node).data;
				if (U.getBit(i) == b)
					return false;
				U.setBit(i, b);
				for (unsigned int j = 0; j < pathlen; ++j)
				{
					if (b)
						*path[j] += 1;
					else
						*path[j] -= 1;
				}
				if (b)
					ones += 1;
				else
					ones -= 1;
				return true;
			}

			std::pair<bool, uint64_t> inverseSelect1(uint64_t i) const
			{
				if (empty || i >= bits)
					throw std::out_of_range("inverseSelect1: Position does not exist.");

				uint64_t sum = 0;
				uint32_t node = root;
				while (!isLeaf(node))
				{
					inner_node_type const & I = innerallocator->get(node);
					unsigned int j = 0;
					for (; j < I.dataFilled; ++j)
					{
						if (i < I.D[j].bits)
							break;
						i -= I.D[j].bits;
						sum += I.D[j].ones;
					}
					if (j == I.dataFilled)
						throw std::out_of_range("inverseSelect1: Position does not exist.");
					node = I.D[j].node;
				}
				tarvic::uint::UInt<w> const & U = leafallocator->get(node).data;
				return std::pair<bool, uint64_t>(U.getBit(i), U.rank1(i) + sum);
			}

			uint64_t select1(uint64_t r) const
			{
				if (empty || r >= ones)
					throw std::out_of_range("Rank does not exist.");

				uint64_t base = 0;
				uint32_t node = root;
				while (!isLeaf(node))
				{
					inner_node_type const & I = innerallocator->get(node);
					unsigned int j = 0;
					for (; j < I.dataFilled; ++j)
					{
						if (r < I.D[j].ones)
							break;
						r -= I.D[j].ones;
						base += I.D[j].bits;
					}
					if (j == I.dataFilled)
						throw std::out_of_range("Rank does not exist.");
					node = I.D[j].node;
				}
				return base + leafallocator->get(node).data.select1(r);
			}

			uint64_t next1(uint64_t const i) const
			{
				if (!hasNext1())
					fatal("BitBTree::next1: no bit is set");
				std::pair<bool, uint64_t> const P = inverseSelect1(i);
				if (P.first)
					return i;
				else if (P.second == ones)
					return select1(0);
				else
					return select1(P.second);
			}
		};
	}
}
#endif
