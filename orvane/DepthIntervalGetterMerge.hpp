/*
 * DepthIntervalGetterMerge: the position-by-position merge of several depth-interval files.
 *
 * DepthIntervalGetterMerge(filenames) opens every file (a file that cannot be opened throws) and
 * reads its first position. getNext(refid, position, list) gives the next merged position in
 * ascending (refid, position) order: it fills list from index 0 with (file id, depth) for every
 * file that covers the position, in ascending file id (the file's index in filenames), and
 * returns how many; 0 when the merge is done. Every position of every file is merged once. The
 * errors of the files (cut records, records out of order) are thrown as the readers throw them.
 */
#ifndef ORVANE_DEPTHINTERVALGETTERMERGE_HPP
#define ORVANE_DEPTHINTERVALGETTERMERGE_HPP

#include <orvane/DepthIntervalRefGetter.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/FiniteSizeHeap.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane
{
	struct DepthIntervalGetterMerge
	{
		typedef tarvic::aio::SerialisedPeeker<DepthInterval> peeker_type;
		typedef std::pair<uint64_t, uint64_t> entry_type;

		struct HeapElement
		{
			uint64_t fileid;
			uint64_t refid;
			uint64_t position;
			uint64_t depth;

			HeapElement() {}
			HeapElement(uint64_t const rfileid, uint64_t const rrefid, uint64_t const rposition, uint64_t const rdepth)
			: fileid(rfileid), refid(rrefid), position(rposition), depth(rdepth) {}

			bool operator<(HeapElement const & o) const
			{
				if (refid != o.refid)
					return refid < o.refid;
				if (position != o.position)
					return position < o.position;
				return fileid < o.fileid;
			}
		};

		std::vector<std::shared_ptr<peeker_type>> peekers;
		std::vector<std::shared_ptr<DepthIntervalRefGetter>> getters;
		tarvic::util::FiniteSizeHeap<HeapElement> heap;

		DepthIntervalGetterMerge(std::vector<std::string> const & filenames) : peekers(), getters(), heap(0)
		{
			for (uint64_t i = 0; i < filenames.size(); ++i)
			{
				peekers.push_back(std::make_shared<peeker_type>(filenames[i]));
				getters.push_back(std::make_shared<DepthIntervalRefGetter>(*peekers.back()));
				pushNext(i);
			}
		}

		uint64_t getNext(uint64_t & refid, uint64_t & position, tarvic::autoarray::AutoArray<entry_type> & list)
		{
			if (heap.empty())
				return 0;
			refid = heap.top().refid;
			position = heap.top().position;
			uint64_t n = 0;
			while (!heap.empty() && heap.top().refid == refid && heap.top().position == position)
			{
				HeapElement const E = heap.pop();
				list.push(n, entry_type(E.fileid, E.depth));
			}
			for (uint64_t i = 0; i < n; ++i)
				pushNext(list[i].first);
			return n;
		}

		private:
		void pushNext(uint64_t const fileid)
		{
			uint64_t depth, position, refid;
			if (getters[fileid]->getNext(depth, position, refid))
				heap.pushBump(HeapElement(fileid, refid, position, depth));
		}
	};
}
#endif
