/*
 * SerialisingMergingReadBack: reads the sorted blocks of one file back as one ascending
 * sequence, merging them through a heap. Each block is read through a window of at most
 * `backblocksize` records, so memory is bounded by blocks x window.
 *
 * getNext(v) -> false when all records were delivered. Records equal under the order come
 * out in block order, and within a block in the block's order.
 *
 * premerge(...) merges groups of at most maxfan blocks (mergeStep, through a file named
 * filename + "_merge" which is registered as temporary before it is created and then
 * renamed over filename) until at most maxfan blocks remain; it returns the new
 * descriptors. backblocksize must be at least 1 and maxfan at least 2 (TarvicException
 * otherwise). A block that ends before its count, or a record that cannot be read, throws a
 * TarvicException.
 */
#ifndef TARVIC_SORTING_SERIALISINGMERGINGREADBACK_HPP
#define TARVIC_SORTING_SERIALISINGMERGINGREADBACK_HPP

#include <tarvic/aio/SerialisingSortingBufferedOutput.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/sorting/SortIo.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace sorting
	{
		template<typename data_type, typename order_type = std::less<data_type> >
		struct SerialisingMergingReadBack
		{
			typedef SerialisingMergingReadBack<data_type, order_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef typename tarvic::aio::SerialisingSortingBufferedOutput<data_type, order_type>::BlockDescriptor block_descriptor;
			typedef std::pair<uint64_t, data_type> heap_element;

			// Orders heap elements so that the heap's top is the smallest record, and of two
			// equal records the one of the lower block index.
			struct HeapOrderAdapter
			{
				order_type * order;

				HeapOrderAdapter(order_type * rorder = nullptr) : order(rorder) {}

				// true when a must come out after b (the heap keeps its "largest" on top)
				bool operator()(heap_element const & a, heap_element const & b) const
				{
					if ((*order)(b.second, a.second))
						return true;
					if ((*order)(a.second, b.second))
						return false;
					return a.first > b.first;
				}
			};

			struct SubBlock
			{
				uint64_t begin;
				uint64_t current;
				uint64_t end;
				SubBlock() : begin(0), current(0), end(0) {}
			};

			std::string filename;
			std::unique_ptr<std::istream> PISI;
			std::istream & ISI;
			std::unique_ptr<order_type> porder;
			order_type & order;
			HeapOrderAdapter heaporder;
			std::vector<heap_element> heap;
			std::vector<block_descriptor> blocksizes;
			uint64_t backblocksize;
			std::vector<data_type> windows;
			std::vector<SubBlock> subblocks;

			static void checkParameters(uint64_t const backblocksize, uint64_t const maxfan)
			{
				if (backblocksize < 1 || maxfan < 2)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] SerialisingMergingReadBack: back block size " << backblocksize << " must be at least 1 and maximal fan-in " << maxfan << " at least 2" << std::endl;
					se.finish();
					throw se;
				}
			}

			SerialisingMergingReadBack(std::string const & rfilename, std::vector<block_descriptor> const & rblocksizes, order_type & rorder, uint64_t const rbackblocksize)
			: filename(rfilename), PISI(SortIo::openInput(filename)), ISI(*PISI), porder(), order(rorder), heaporder(&order),
			  heap(), blocksizes(rblocksizes), backblocksize(rbackblocksize), windows(), subblocks(blocksizes.size())
			{
				checkParameters(backblocksize, 2);
				windows.resize(blocksizes.size() * backblocksize);
				heap.reserve(blocksizes.size());
				data_type v;
				for (uint64_t i = 0; i < blocksizes.size(); ++i)
				{
					subblocks[i].begin = subblocks[i].current = subblocks[i].end = i * backblocksize;
					if (getNext(i, v))
					{
						heap.push_back(heap_element(i, data_type()));
						std::swap(heap.back().second, v);
						std::push_heap(heap.begin(), heap.end(), heaporder);
					}
				}
			}

			bool fillBlock(uint64_t const i)
			{
				uint64_t const c = std::min(blocksizes[i].cnt, backblocksize);
				if (!c)
					return false;
				ISI.clear();
				ISI.seekg(blocksizes[i].off, std::ios::beg);
				data_type * const w = windows.data() + subblocks[i].begin;
				for (uint64_t j = 0; j < c; ++j)
				{
					w[j].deserialise(ISI);
					if (!ISI)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "[E] SerialisingMergingReadBack: failed to read record of sorted block " << i << " from file " << filename << std::endl;
						se.finish();
						throw se;
					}
				}
				blocksizes[i].off = ISI.tellg();
				blocksizes[i].cnt -= c;
				subblocks[i].current = subblocks[i].begin;
				subblocks[i].end = subblocks[i].begin + c;
				return true;
			}

			// next record of block i
			bool getNext(uint64_t const i, data_type & v)
			{
				if (subblocks[i].current == subblocks[i].end && !fillBlock(i))
					return false;
				std::swap(v, windows[subblocks[i].current++]);
				return true;
			}

			bool getNext(data_type & v)
			{
				if (heap.empty())
					return false;
				std::pop_heap(heap.begin(), heap.end(), heaporder);
				heap_element & E = heap.back();
				uint64_t const i = E.first;
				std::swap(v, E.second);
				if (getNext(i, E.second))
					std::push_heap(heap.begin(), heap.end(), heaporder);
				else
					heap.pop_back();
				return true;
			}

			// One merge step: groups of at most maxfan blocks, as even as possible, merged into
			// filename + "_merge", which then replaces filename.
			static std::vector<block_descriptor> mergeStep(
				std::string const & filename, std::vector<block_descriptor> const & blocksizes,
				order_type & order, uint64_t const maxfan, uint64_t const backblocksize)
			{
				checkParameters(backblocksize, maxfan);
				uint64_t const n = blocksizes.size();
				if (!n)
					return blocksizes;
				uint64_t const k = (n + maxfan - 1) / maxfan;
				uint64_t const g = (n + k - 1) / k;
				uint64_t const m = (n + g - 1) / g;

				std::string const mergefilename = filename + "_merge";
				SortIo::registerTempFile(mergefilename);
				std::vector<block_descriptor> outblocks;

				try
				{
					std::unique_ptr<std::ostream> out(SortIo::openOutput(mergefilename));
					uint64_t pos = 0;
					data_type v;
					for (uint64_t i = 0; i < m; ++i)
					{
						uint64_t const low = i * g;
						uint64_t const high = std::min(low + g, n);
						std::vector<block_descriptor> const sub(blocksizes.begin() + low, blocksizes.begin() + high);
						this_type merger(filename, sub, order, backblocksize);
						uint64_t cnt = 0;
						uint64_t const start = pos;
						while (merger.getNext(v))
						{
							v.serialise(*out);
							++cnt;
						}
						out->flush();
						if (!*out)
						{
							tarvic::exception::TarvicException se;
							se.getStream() << "[E] SerialisingMergingReadBack::mergeStep: failed to write " << mergefilename << std::endl;
							se.finish();
							throw se;
						}
						pos = out->tellp();
						outblocks.push_back(block_descriptor(cnt, start));
					}
					out.reset();
					SortIo::renameFile(mergefilename, filename);
				}
				catch (...)
				{
					SortIo::removeFile(mergefilename);
					throw;
				}

				return outblocks;
			}

			static std::vector<block_descriptor> premerge(
				std::string const & filename, std::vector<block_descriptor> blocksizes,
				order_type & order, uint64_t const maxfan, uint64_t const backblocksize,
				int const verbose, std::ostream * verbstr)
			{
				checkParameters(backblocksize, maxfan);
				if (verbose && verbstr)
					(*verbstr) << "[V] pre merging " << blocksizes.size() << " blocks, maxfan is " << maxfan << std::endl;
				while (blocksizes.size() > maxfan)
				{
					uint64_t const oldsize = blocksizes.size();
					blocksizes = mergeStep(filename, blocksizes, order, maxfan, backblocksize);
					if (verbose && verbstr)
						(*verbstr) << "[V] pre merged " << oldsize << " to " << blocksizes.size() << std::endl;
				}
				return blocksizes;
			}
		};
	}
}
#endif
