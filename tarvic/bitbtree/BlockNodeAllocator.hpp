/*
 * BlockNodeAllocator<node_type>: hands out node ids for the bit B-tree and finds nodes by id.
 *
 * Nodes live in blocks of 65536 (memory-accounted AutoArrays, zero at creation); an id is
 * block * 65536 + index in its low 31 bits. When no free id is left a new block b is added and
 * its ids are stacked so that they are handed out in order, b * 65536 first, so that nodes
 * allocated one after another lie one after another in memory. allocate() returns the id
 * with idflag OR-ed in (0x80000000 for the leaf allocator, 0 for inner nodes); get(id) ignores
 * the top bit. Allocation failure throws as AutoArray does. free(id) returns an id to the stack.
 */
#ifndef TARVIC_BITBTREE_BLOCKNODEALLOCATOR_HPP
#define TARVIC_BITBTREE_BLOCKNODEALLOCATOR_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvic
{
	namespace bitbtree
	{
		template<typename node_type>
		struct BlockNodeAllocator
		{
			typedef BlockNodeAllocator<node_type> this_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;
			typedef tarvic::autoarray::AutoArray<node_type> block_type;

			static constexpr unsigned int blockshift = 16;
			static constexpr uint32_t blocksize = 1u << blockshift;
			static constexpr uint32_t blockmask = blocksize - 1;
			static constexpr uint32_t maxblocks = 0x8000u;

			std::vector< std::shared_ptr<block_type> > blocks;
			// the storage of each block, so that get() needs one lookup less
			std::vector<node_type *> storage;
			std::vector<uint32_t> freelist;
			uint32_t const idflag;

			explicit BlockNodeAllocator(uint32_t const ridflag) : idflag(ridflag) {}

			uint32_t allocate()
			{
				if (freelist.empty())
				{
					if (blocks.size() >= maxblocks)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "BlockNodeAllocator: out of node ids" << std::endl;
						se.finish();
						throw se;
					}
					uint32_t const b = static_cast<uint32_t>(blocks.size());
					std::shared_ptr<block_type> block(new block_type(blocksize));
					freelist.reserve(freelist.size() + blocksize);
					storage.reserve(blocks.size() + 1);
					blocks.push_back(block);
					storage.push_back(block->begin());
					for (uint32_t j = blocksize; j--;)
						freelist.push_back((b << blockshift) | j);
				}
				uint32_t const id = freelist.back();
				freelist.pop_back();
				return id | idflag;
			}

			void free(uint32_t const id)
			{
				freelist.push_back(id & 0x7FFFFFFFu);
			}

			node_type & get(uint32_t const id)
			{
				return storage[(id >> blockshift) & 0x7FFFu][id & blockmask];
			}

			node_type const & get(uint32_t const id) const
			{
				return storage[(id >> blockshift) & 0x7FFFu][id & blockmask];
			}
		};
	}
}
#endif
