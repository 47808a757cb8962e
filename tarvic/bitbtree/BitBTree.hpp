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
 *  - getBit(i) -> bit i.
 *  - inverseSelect1(i) -> (bit i, number of one bits at positions 0..i inclusive).
 *  - select1(r) -> position of the one bit of zero-based rank r.
 *  - next1(i) -> first one bit at or after i, wrapping to the first one bit of the tree; at
 *    least one bit must be set (fatal assertion).
 *  - hasNext1(), count1(), size().
 *  - prefetch(i): a hint that bit i is set or searched soon (its leaf and its lowest inner
 *    node); changes nothing, ignores positions beyond the tree.
 * Positions and ranks beyond the tree throw std::out_of_range; allocation failure throws.
 */
#ifndef TARVIC_BITBTREE_BITBTREE_HPP
#define TARVIC_BITBTREE_BITBTREE_HPP

#include <tarvic/bitbtree/BitBTreeInnerNode.hpp>
#include <tarvic/bitbtree/BitBTreeLeaf.hpp>
#include <tarvic/bitbtree/BlockNodeAllocator.hpp>
#include <bit>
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
			// leaf n has id leafflag | n and the lowest inner node m has id m (fresh allocators
			// hand out ids in order), so prefetch() finds them without a descent
			bool inorder;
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
			: root(0), bits(0), ones(0), empty(true), depth(0), inorder(true),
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
					if (id != (leafflag | static_cast<uint32_t>(low / leafbits)))
						inorder = false;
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
						if (depth == 0 && id != low / fanout)
							inorder = false;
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

			void prefetch(uint64_t const i) const
			{
				if (!inorder || empty || i >= bits)
					return;
				uint64_t const leaf = i / leafbits;
				__builtin_prefetch(&leafallocator->get(leafflag | static_cast<uint32_t>(leaf)).data.A[(i % leafbits) >> 6]);
				if (depth)
					__builtin_prefetch(&innerallocator->get(static_cast<uint32_t>(leaf / fanout)).D[leaf % fanout]);
			}

			uint64_t size() const { return empty ? 0 : bits; }
			uint64_t count1() const { return empty ? 0 : ones; }
			bool hasNext1() const { return count1() > 0; }

			/*
			 * The tree never changes shape after construction, and every subtree but the last of
			 * its level is full: a child of a node of height h (leaves have height 0) covers
			 * exactly span(h - 1) = leafbits * fanout^(h - 1) bits, except the last child of the
			 * last node. So the child holding a position is found by division (a shift when both
			 * block sizes are powers of two), not by scanning the child counts.
			 */
			static constexpr bool pow2 = (leafbits & (leafbits - 1)) == 0 && (fanout & (fanout - 1)) == 0;
			static constexpr unsigned int leafshift = std::countr_zero(leafbits);
			static constexpr unsigned int fanoutshift = std::countr_zero(static_cast<uint64_t>(fanout));

			static uint64_t span(unsigned int h)
			{
				if constexpr (pow2)
					return static_cast<uint64_t>(1) << (leafshift + fanoutshift * h);
				else
				{
					uint64_t s = leafbits;
					while (h--)
						s *= fanout;
					return s;
				}
			}

			// index of the child of a node of height h + 1 that holds position x; x becomes the
			// position within that child
			static unsigned int childIndex(uint64_t & x, unsigned int const h)
			{
				if constexpr (pow2)
				{
					unsigned int const sh = leafshift + fanoutshift * h;
					unsigned int const j = static_cast<unsigned int>(x >> sh);
					x &= (static_cast<uint64_t>(1) << sh) - 1;
					return j;
				}
				else
				{
					uint64_t const s = span(h);
					unsigned int const j = static_cast<unsigned int>(x / s);
					x -= j * s;
					return j;
				}
			}

			bool setBitQuick(uint64_t i, bool const b)
			{
				if (empty || i >= bits)
					fatal("BitBTree::setBitQuick: position out of range");

				uint64_t * path[maxdepth];
				uint32_t node = root;

				for (unsigned int h = static_cast<unsigned int>(depth); h; --h)
				{
					inner_node_type & I = innerallocator->get(node);
					unsigned int const j = childIndex(i, h - 1);
					if (j >= I.dataFilled)
						throw std::out_of_range("setBitQuick: Position does not exist.");
					path[h - 1] = &I.D[j].ones;
					node = I.D[j].node;
				}

				uint64_t & word = leafallocator->get(node).data.A[i >> 6];
				uint64_t const m = static_cast<uint64_t>(1) << (i & 63);
				if (((word & m) != 0) == b)
					return false;
				word ^= m;
				uint64_t const delta = b ? 1 : static_cast<uint64_t>(-1);
				for (unsigned int j = 0; j < depth; ++j)
					*path[j] += delta;
				ones += delta;
				return true;
			}

			bool getBit(uint64_t i) const
			{
				if (empty || i >= bits)
					throw std::out_of_range("getBit: Position does not exist.");
				uint32_t node = root;
				for (unsigned int h = static_cast<unsigned int>(depth); h; --h)
				{
					inner_node_type const & I = innerallocator->get(node);
					unsigned int const j = childIndex(i, h - 1);
					if (j >= I.dataFilled)
						throw std::out_of_range("getBit: Position does not exist.");
					node = I.D[j].node;
				}
				return leafallocator->get(node).data.getBit(i);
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

			// position of the first one bit in the subtree of height h at node, whose first bit
			// is at base; the subtree must hold a one bit
			uint64_t first1(uint32_t node, uint64_t base, unsigned int h) const
			{
				for (; h; --h)
				{
					inner_node_type const & I = innerallocator->get(node);
					unsigned int j = 0;
					while (j < I.dataFilled && !I.D[j].ones)
						++j;
					if (j == I.dataFilled)
						fatal("BitBTree: one bit count out of step");
					base += j * span(h - 1);
					node = I.D[j].node;
				}
				uint64_t const * A = leafallocator->get(node).data.A;
				for (unsigned int wi = 0; wi < w; ++wi)
					if (A[wi])
						return base + 64 * wi + std::countr_zero(A[wi]);
				fatal("BitBTree: one bit count out of step");
			}

			// one descent to i's leaf keeping the path; the leaf is scanned word by word from i;
			// otherwise the nearest later sibling with a one bit on the way back up holds the
			// answer; otherwise it is the first one bit of the tree
			uint64_t next1(uint64_t const i) const
			{
				if (!hasNext1())
					fatal("BitBTree::next1: no bit is set");
				if (i >= bits)
					throw std::out_of_range("next1: Position does not exist.");

				inner_node_type const * pnode[maxdepth];
				unsigned int pidx[maxdepth];
				uint64_t pbase[maxdepth];
				uint32_t node = root;
				uint64_t x = i;

				for (unsigned int h = static_cast<unsigned int>(depth); h; --h)
				{
					inner_node_type const & I = innerallocator->get(node);
					uint64_t const before = x;
					unsigned int const j = childIndex(x, h - 1);
					if (j >= I.dataFilled)
						throw std::out_of_range("next1: Position does not exist.");
					pnode[h - 1] = &I;
					pidx[h - 1] = j;
					// first bit of this node
					pbase[h - 1] = i - before;
					node = I.D[j].node;
				}

				uint64_t const leafbase = i - x;
				uint64_t const * A = leafallocator->get(node).data.A;
				unsigned int wi = static_cast<unsigned int>(x >> 6);
				uint64_t v = A[wi] & (~static_cast<uint64_t>(0) << (x & 63));
				for (;;)
				{
					if (v)
						return leafbase + 64 * wi + std::countr_zero(v);
					if (++wi == w)
						break;
					v = A[wi];
				}

				for (unsigned int h = 0; h < depth; ++h)
				{
					inner_node_type const & I = *pnode[h];
					for (unsigned int j = pidx[h] + 1; j < I.dataFilled; ++j)
						if (I.D[j].ones)
							return first1(I.D[j].node, pbase[h] + j * span(h), h);
				}

				return first1(root, 0, static_cast<unsigned int>(depth));
			}
		};
	}
}
#endif
