/*
 * Sorts (input, index) pairs instead of the read groups themselves, which brings equal read groups
 * of different inputs together. One pass over the sorted pairs then takes each block of equals,
 * emits one read group for it and points the block's mapping entries at that. The comparator
 * refers to the caller's list, so the inputs must stay unchanged while it is in use.
 */
#include <tarvic/alnio/ReadGroupVectorMerge.hpp>

#include <algorithm>
#include <unordered_set>

namespace tarvic
{
	namespace alnio
	{
		ReadGroupVectorMerge::ReadGroupIndexComparator::ReadGroupIndexComparator(std::vector<std::vector<ReadGroup> const *> const & rinputs)
		: inputs(rinputs), sortedfields(rinputs.size())
		{
			for (uint64_t i = 0; i < inputs.size(); ++i)
				for (ReadGroup const & rg : *inputs[i])
				{
					// The map's iteration order is unspecified, so equal field sets compare equal
					// only once sorted.
					std::vector<std::pair<std::string, std::string> > V(rg.fields.begin(), rg.fields.end());
					std::sort(V.begin(), V.end());
					sortedfields[i].push_back(std::move(V));
				}
		}

		bool ReadGroupVectorMerge::ReadGroupIndexComparator::operator()(std::pair<uint64_t, uint64_t> const & a, std::pair<uint64_t, uint64_t> const & b) const
		{
			ReadGroup const & A = (*inputs[a.first])[a.second];
			ReadGroup const & B = (*inputs[b.first])[b.second];
			if (A.id != B.id)
				return A.id < B.id;
			// lexicographic (a proper prefix is smaller): keeps the order strict weak
			std::vector<std::pair<std::string, std::string> > const & FA = sortedfields[a.first][a.second];
			std::vector<std::pair<std::string, std::string> > const & FB = sortedfields[b.first][b.second];
			if (FA != FB)
				return FA < FB;
			return A.libraryIndex < B.libraryIndex;
		}

		ReadGroupVectorMerge::ReadGroupVectorMerge(std::vector<std::vector<ReadGroup> const *> const & inputs)
		: readgroups(), readgroupsmapping(inputs.size())
		{
			typedef std::pair<uint64_t, uint64_t> rg_type;
			std::vector<rg_type> P;
			for (uint64_t i = 0; i < inputs.size(); ++i)
			{
				readgroupsmapping[i].resize(inputs[i]->size());
				for (uint64_t j = 0; j < inputs[i]->size(); ++j)
					P.push_back(rg_type(i, j));
			}
			ReadGroupIndexComparator const comp(inputs);
			std::sort(P.begin(), P.end(), comp);
			std::unordered_set<std::string> used;
			uint64_t low = 0;
			while (low < P.size())
			{
				uint64_t high = low + 1;
				while (high < P.size() && comp.equal(P[low], P[high]))
					++high;
				ReadGroup rg = (*inputs[P[low].first])[P[low].second];
				// With IDs X, X (other fields) and X' in sorted order, the second X becomes X',
				// and the input's own X' then finds that taken and becomes X''.
				while (used.count(rg.id))
					rg.id += '\'';
				used.insert(rg.id);
				// Must run before the push_back: the current size is the index the new read group
				// will get.
				for (uint64_t k = low; k < high; ++k)
					readgroupsmapping[P[k].first][P[k].second] = readgroups.size();
				readgroups.push_back(rg);
				low = high;
			}
		}
	}
}
