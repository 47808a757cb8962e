/*
 * Turns the stream of admitted records into a walk of overlapping windows: admit first runs the
 * windows that the new record cannot reach, then adds its k-mers to the collector. window appends
 * its parts to a list kept for the whole reference, which finishReference hands to the merge.
 * finish has to follow the last record, since the windows still open then are run nowhere else.
 */
#include <Driver.hpp>

#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/util/MemUsage.hpp>

#include <iostream>
#include <limits>

namespace accord
{
	Driver::Driver(unsigned rk, int32_t rverbose, tarvic::alnio::BamHeader const & h, ReferenceCache & c, tarvic::alnio::BamBlockWriterBase & w)
	: k(rk), verbose(rverbose), header(h), cache(c), writer(w), collector(rk)
	{
	}

	void Driver::window()
	{
		if (!RCcur)
			RCcur = cache.get(static_cast<uint64_t>(curRef));
		WindowSpec const W{k, 1, curRef, cur, cur + windowLength};
		std::vector<ConsensusPart> P = handleConsensus(W, dotCounter, scratch, collector.endHeap, collector.KM, RCcur->seq);
		parts.insert(parts.end(), P.begin(), P.end());
		collector.flush(cur + windowStep);
	}

	void Driver::finishReference()
	{
		// every occurrence of the finished reference goes, also when it gave no parts
		collector.flush(std::numeric_limits<int64_t>::max());
		if (!parts.empty())
			mergeConsensus(parts, curRef, RCcur->seq, RCcur->fullname, header, verbose, writer);
		if (RCcur)
			RCcur = cache.put(RCcur);
	}

	void Driver::admit(tarvic::alnio::BamAlignment const & algn, uint64_t const n, int64_t const s, int64_t const L)
	{
		int64_t const r = algn.getRefID();
		TARVIC_FATAL_ASSERT(r >= 0 && L > 0);
		bool const changed = r != curRef;
		int64_t const prevLen = curRef < 0 ? -1 : header.getRefIDLength(curRef);
		int64_t const pos = algn.getPos();
		if (verbose && (pos >> 20) != (lastPos >> 20))
			std::cerr << "[V] " << r << ":" << header.getRefIDName(r) << ":" << pos << " " << collector.endHeap.size() << " "
				<< collector.KM1.size() << " " << collector.KM.size() << "  " << tarvic::util::MemUsage() << std::endl;
		lastPos = pos;
		// From cur = 0, s = 1000 runs the window [0, 1000) and stops at 500, as [500, 1500) still
		// covers s. At a change of reference the old length is included: 1000 gives windows at 0,
		// 500 and 1000.
		while (curRef >= 0 && ((!changed && cur + windowLength - 1 < s) || (changed && cur <= prevLen)))
		{
			window();
			cur += windowStep;
		}
		if (changed && curRef >= 0)
			finishReference();
		collector.release(r, s);
		collector.collect(algn, n, s, L);
		// Set only now, because the windows and the merge above still work on the old reference.
		curRef = r;
		if (changed)
			cur = 0;
	}

	void Driver::finish()
	{
		if (curRef >= 0)
		{
			int64_t const len = header.getRefIDLength(curRef);
			for (; cur <= len; cur += windowStep)
				window();
			finishReference();
			TARVIC_FATAL_ASSERT(collector.KM.empty() && collector.KM1.empty());
		}
		collector.releaseAll();
	}
}
