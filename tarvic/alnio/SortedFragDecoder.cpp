#include <tarvic/alnio/SortedFragDecoder.hpp>

#include <algorithm>

namespace tarvic
{
	namespace alnio
	{
		SortedFragDecoder::SortedFragDecoder(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & runs, std::vector<uint64_t> const & rcounts)
		: arrays(), counts(rcounts), taken(rcounts.size(), 0), heap(), order()
		{
			std::vector<uint64_t> boundaries;
			for (auto const & R : runs)
				boundaries.push_back(R.first);
			if (!runs.empty())
				boundaries.push_back(runs.back().second);
			arrays = tarvic::lz::SnappyInputStreamArrayFile::construct(filename, boundaries);
			arrays->setEofThrow(true);

			heap.reserve(runs.size());
			for (uint64_t i = 0; i < runs.size(); ++i)
			{
				heap.push_back(heap_element(i, ReadEnds()));
				if (readRun(i, heap.back().second))
					std::push_heap(heap.begin(), heap.end(), order);
				else
					heap.pop_back();
			}
		}

		bool SortedFragDecoder::readRun(uint64_t const i, ReadEnds & RE)
		{
			if (taken[i] >= counts[i])
				return false;
			RE.get((*arrays)[i]);
			taken[i] += 1;
			return true;
		}

		bool SortedFragDecoder::getNext(ReadEnds & RE)
		{
			if (heap.empty())
				return false;
			std::pop_heap(heap.begin(), heap.end(), order);
			heap_element & E = heap.back();
			RE = std::move(E.second);
			if (readRun(E.first, E.second))
				std::push_heap(heap.begin(), heap.end(), order);
			else
				heap.pop_back();
			return true;
		}

		bool SortedFragDecoder::getNext(std::vector<ReadEnds> & V)
		{
			ReadEnds RE;
			if (!getNext(RE))
				return false;
			V.push_back(std::move(RE));
			return true;
		}
	}
}
