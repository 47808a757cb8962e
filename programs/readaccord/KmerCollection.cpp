/*
 * Turns admitted alignments into k-mer occurrences and later takes these out again by reference
 * end. collect builds the edit script and the position mapping, has the enumerator call
 * KmerCallback, checks the result and then puts the record in the active set. An occurrence goes
 * to two places that must stay in step: a kill heap in KM1 or KM, and endHeap, by which
 * handleKMEnd finds the k-mers to shrink. Flushing k-mers and releasing active records are
 * separate steps; neither does the other's work.
 */
#include <KmerCollection.hpp>
#include <Fail.hpp>

#include <tarvic/alnio/CigarStringParser.hpp>
#include <tarvic/util/FatalAssert.hpp>

#include <algorithm>
#include <iostream>

namespace accord
{
	void KmerCallback::operator()(uint64_t const kcode, uint64_t const j)
	{
		uint64_t const p = readoffset + j;
		KmerCoordinate const ref(mapped(p), mapped(p + k));
		KmerPos const P(ref, p, readid);
		occurrences.push(count, P);
		// handleKMEnd removes one occurrence per entry, so this push must stay paired with the one
		// kill heap push made on whichever path follows.
		endHeap.pushBump(EndEntry(static_cast<uint64_t>(ref.refEnd.first), kcode));

		auto const it = KM.find(kcode);
		if (it != KM.end())
		{
			it->second->killHeap.pushBump(P);
			return;
		}
		auto const it1 = KM1.find(kcode);
		if (it1 != KM1.end())
		{
			// The handle is copied before erase destroys the map's own; with a second occurrence
			// the k-mer no longer meets the KM1 rule and moves to KM.
			KmerInfoPtr info = it1->second;
			info->killHeap.pushBump(P);
			KM1.erase(it1);
			KM.emplace(kcode, std::move(info));
			return;
		}
		KmerInfoPtr info = kmerInfoPool.get();
		info->kcode = kcode;
		info->killHeap.pushBump(P);
		KM1.emplace(kcode, std::move(info));
	}

	RefPoint KmerCallback::mapped(uint64_t const p)
	{
		// every read position but the first and last k is the start of one k-mer and the end of
		// another: map each once
		if (p >= table.size())
			table.resize(p + 1, RefPoint(-2, -2));
		// -2 marks a position not mapped yet. With k = 4, position 7 is both the end of the k-mer
		// at 3 and the start of the one at 7; the second request finds it in the table.
		if (table[p].first == -2)
			table[p] = mapping->mapBA(p);
		return table[p];
	}

	void KmerCallback::sort()
	{
		std::sort(occurrences.begin(), occurrences.begin() + count);
		sorted.ensureSize(count);
		std::copy(occurrences.begin(), occurrences.begin() + count, sorted.begin());
		std::sort(sorted.begin(), sorted.begin() + count, KmerPosStartReadComparator());
	}

	// Needs sort() first. Compares start, read id and read position but not the end, which may
	// rightly differ: if a two-base insertion follows a match run, the base after the run maps to
	// (a + k, -2), while the implied occurrence ends at (a + k, 0).
	bool KmerCallback::havePos(KmerPos const & q) const
	{
		KmerPosStartReadComparator const comp;
		KmerPos const * const b = sorted.begin();
		KmerPos const * const e = b + count;
		KmerPos const * const p = std::lower_bound(b, e, q, comp);
		return p != e && !comp(q, *p) && !comp(*p, q);
	}

	void KmerCallback::print(std::ostream & out, std::string const & prefix) const
	{
		for (uint64_t i = 0; i < count; ++i)
			out << prefix << occurrences[i] << "\n";
	}

	void handleKMEnd(unsigned const, EndHeap & endHeap, KmerMap & KM1, KmerMap & KM, int64_t const bound, KmerInfoPool & pool)
	{
		while (!endHeap.empty() && bound >= static_cast<int64_t>(endHeap.top().first))
		{
			EndEntry const E = endHeap.pop();
			auto const it = KM.find(E.second);
			if (it != KM.end())
			{
				KmerInfo & info = *(it->second);
				if (info.killHeap.size() < 2 || info.killHeap.top().ref.refEnd.first > bound)
				{
					std::cerr << "info->killHeap.top().ref.refEnd.first=" << (info.killHeap.empty() ? -1 : info.killHeap.top().ref.refEnd.first) << "\n"
						<< "KMendv=" << bound << std::endl;
					TARVIC_FATAL_ASSERT(false);
				}
				// The top is the one to drop, as endHeap and the kill heap both yield a k-mer's
				// ends in ascending order. With ends 100, 105, 105, bound 104 leaves two and the
				// k-mer stays in KM; bound 105 then takes it through KM1 to the pool.
				info.killHeap.popvoid();
				if (info.killHeap.size() == 1)
				{
					KmerInfoPtr p = it->second;
					KM.erase(it);
					KM1.emplace(E.second, std::move(p));
				}
				continue;
			}
			auto const it1 = KM1.find(E.second);
			TARVIC_FATAL_ASSERT(it1 != KM1.end() && it1->second->killHeap.size() == 1);
			KmerInfoPtr p = it1->second;
			KM1.erase(it1);
			p->killHeap.popvoid();
			p->reset();
			pool.put(p);
		}
	}

	KmerCollector::KmerCollector(unsigned const rk)
	: k(rk), endHeap(0), kmerInfoPool(KmerInfoAllocator(rk)), active(0), kbuffer(rk)
	{
	}

	void KmerCollector::collect(tarvic::alnio::BamAlignment const & algn, uint64_t const readid, int64_t const s, int64_t const L)
	{
		BamAlignmentHeapElement E;
		E.trace = tracePool.get();
		uint64_t const nops = algn.getCigarOperations(ops);
		tarvic::alnio::CigarStringParser::cigarToTrace(ops.begin(), ops.begin() + nops, *E.trace, true);
		uint64_t const lseq = static_cast<uint64_t>(algn.getLseq());
		uint64_t const fs = algn.getFrontSoftClipping();
		uint64_t const bs = algn.getBackSoftClipping();
		std::pair<uint64_t, uint64_t> const used = E.trace->getStringLengthUsed();
		// The clip sum is tested before the unsigned subtraction, which could wrap. A read of 100
		// bases with 5 soft-clipped at each end needs a script covering 90. Nothing is filed yet,
		// so a refusal leaves the k-mer stores unchanged.
		if (used.first != static_cast<uint64_t>(L) || fs + bs > lseq || used.second != lseq - fs - bs)
		{
			tracePool.put(E.trace);
			fail(std::string("[E] alignment ") + algn.getName() + " has a CIGAR readaccord cannot place on its reference and read (" + algn.getCigarString() + ")");
		}

		E.mapping = mappingPool.get();
		*E.mapping = tarvic::lcs::PosMapping(*E.trace, static_cast<uint64_t>(s), static_cast<uint64_t>(s + L), fs, lseq - bs);

		// every run of k match steps implies one occurrence with an indel-free coordinate
		uint64_t const nmatch = tarvic::lcs::AlignmentTraceContainer::getKMatchOffsets(E.trace->traceBegin, E.trace->traceEnd, k, kmatches,
			static_cast<uint64_t>(s), fs);
		uint64_t nexact = 0;
		for (uint64_t i = 0; i < nmatch; ++i)
		{
			int64_t const a = static_cast<int64_t>(kmatches[i].aStart);
			exact.push(nexact, KmerPos(KmerCoordinate(RefPoint(a, 0), RefPoint(a + k, 0)), kmatches[i].bStart, readid));
		}

		read = algn.getRead();
		KmerCallback callback(k, readid, fs, E.mapping, kmerInfoPool, KM1, KM, endHeap, occurrences, sortedOccurrences, positionTable);
		uint64_t const clipped = lseq - fs - bs;
		// The enumerator is given the read from its first unclipped base; the callback adds fs
		// back, so its read positions count the front clip, as bStart does.
		enumerator.kmerCallbackPosForwardOnly(read.data() + fs, clipped, callback, kbuffer, k, 0, ~static_cast<uint64_t>(0), 0);
		selfCheck(algn, callback, *E.trace, fs, nexact);

		E.algn = alignmentPool.get();
		E.algn->copyFrom(algn);
		E.from = s;
		E.to = s + L;
		E.id = readid;
		active.pushBump(E);
	}

	void KmerCollector::selfCheck(tarvic::alnio::BamAlignment const & algn, KmerCallback & callback, tarvic::lcs::AlignmentTraceContainer const & trace,
		uint64_t const fs, uint64_t const nexact)
	{
		callback.sort();
		std::sort(exact.begin(), exact.begin() + nexact);
		for (uint64_t i = 0; i < nexact; ++i)
		{
			if (callback.havePos(exact[i]))
				continue;
			std::cerr << "[E] k-mer self-check failed for alignment at position " << algn.getPos() << " CIGAR " << algn.getCigarString()
				<< " read " << read << "\n";
			std::cerr << exact[i] << "\t-\n";
			std::cerr << trace.traceToString() << "\n" << read.substr(fs, read.size() - fs - algn.getBackSoftClipping()) << "\n";
			callback.print(std::cerr, "\t");
			std::cerr.flush();
			TARVIC_FATAL_ASSERT(false);
		}
	}

	void KmerCollector::putBack(BamAlignmentHeapElement & E)
	{
		alignmentPool.put(E.algn);
		tracePool.put(E.trace);
		mappingPool.put(E.mapping);
		E = BamAlignmentHeapElement();
	}

	void KmerCollector::release(int64_t const refid, int64_t const s)
	{
		// the active elements all lie on one reference (the input is sorted), so the top tells
		if (!active.empty() && active.top().algn->getRefID() != refid)
			releaseAll();
		// The end is exclusive: an alignment on [100, 200) is kept for s = 199 and released for s
		// = 200.
		while (!active.empty() && active.top().to <= s)
		{
			BamAlignmentHeapElement E = active.pop();
			putBack(E);
		}
	}

	void KmerCollector::releaseAll()
	{
		while (!active.empty())
		{
			BamAlignmentHeapElement E = active.pop();
			putBack(E);
		}
	}
}
