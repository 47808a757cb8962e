/*
 * The k-mer data model of readaccord.
 *
 * A k-mer code packs k (1..32) bases two bits each (A 0, C 1, G 2, T 3), the first base in the
 * most significant used pair. A read position maps to a reference coordinate (position, offset):
 * an aligned base to (its reference position, 0), an inserted base to (the next reference
 * position, minus the steps up to it), the position just past the aligned part to (end, 0).
 *
 * KmerCoordinate: where one occurrence lies, [refStart, refEnd). Coordinate order compares
 * refStart then refEnd; kill order (endStartCompare) refEnd then refStart, so the occurrence
 * that leaves the windows first is least.
 * KmerPos: one occurrence (coordinate, read position as stored, read id = input rank).
 * KmerFreq: one distinct coordinate of a k-mer with its number of occurrences.
 * KmerInfo: every pending occurrence of one k-mer in a kill-order heap, with the queries the
 * graph builder needs (countFreq, getRefMatches, mergeReadPos). Queries read the heap's elements
 * in place (sorting a copy where they need kill order) and leave the KmerInfo unchanged.
 */
#ifndef READACCORD_KMER_HPP
#define READACCORD_KMER_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/FiniteSizeHeap.hpp>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace accord
{
	typedef std::pair<int64_t, int64_t> RefPoint;

	struct KmerCoordinate
	{
		RefPoint refStart{0, 0};
		RefPoint refEnd{0, 0};

		KmerCoordinate() {}
		KmerCoordinate(RefPoint const & s, RefPoint const & e) : refStart(s), refEnd(e) {}

		bool operator<(KmerCoordinate const & o) const
		{
			if (refStart != o.refStart) return refStart < o.refStart;
			return refEnd < o.refEnd;
		}
		bool operator==(KmerCoordinate const & o) const { return !(*this < o) && !(o < *this); }
		bool operator!=(KmerCoordinate const & o) const { return !(*this == o); }
		static bool endStartCompare(KmerCoordinate const & a, KmerCoordinate const & b)
		{
			if (a.refEnd != b.refEnd) return a.refEnd < b.refEnd;
			return a.refStart < b.refStart;
		}
	};

	struct KmerCoordinateStartComparator
	{
		static bool compare(KmerCoordinate const & a, KmerCoordinate const & b) { return a.refStart < b.refStart; }
	};

	std::ostream & operator<<(std::ostream & out, KmerCoordinate const & c);

	struct KmerPos
	{
		KmerCoordinate ref;
		uint64_t readpos = 0;
		uint64_t readid = 0;

		KmerPos() {}
		KmerPos(KmerCoordinate const & r, uint64_t const p, uint64_t const id) : ref(r), readpos(p), readid(id) {}

		bool operator<(KmerPos const & o) const
		{
			if (ref != o.ref) return ref < o.ref;
			if (readpos != o.readpos) return readpos < o.readpos;
			return readid < o.readid;
		}
		bool operator==(KmerPos const & o) const { return ref == o.ref && readpos == o.readpos && readid == o.readid; }

		static bool isSameRefPos(KmerPos const * first, KmerPos const * last)
		{
			for (KmerPos const * p = first; p != last; ++p)
				if (p->ref != first->ref)
					return false;
			return true;
		}
	};

	std::ostream & operator<<(std::ostream & out, KmerPos const & p);

	// kill order: the least element leaves the stores first
	struct KmerPosKillHeapComparator
	{
		bool operator()(KmerPos const & a, KmerPos const & b) const { return KmerCoordinate::endStartCompare(a.ref, b.ref); }
	};

	// read order: read id, then read position
	struct KmerPosKillHeapReadComparator
	{
		bool operator()(KmerPos const & a, KmerPos const & b) const
		{
			if (a.readid != b.readid) return a.readid < b.readid;
			return a.readpos < b.readpos;
		}
	};

	// start-read order: coordinate start, then read id, then read position
	struct KmerPosStartReadComparator
	{
		bool operator()(KmerPos const & a, KmerPos const & b) const
		{
			if (KmerCoordinateStartComparator::compare(a.ref, b.ref)) return true;
			if (KmerCoordinateStartComparator::compare(b.ref, a.ref)) return false;
			if (a.readid != b.readid) return a.readid < b.readid;
			return a.readpos < b.readpos;
		}
	};

	typedef tarvic::util::FiniteSizeHeap<KmerPos, KmerPosKillHeapComparator> KillHeap;
	typedef tarvic::autoarray::AutoArray<KmerPos> KmerPosArray;

	struct KmerFreq
	{
		uint32_t k = 0;
		uint64_t kcode = 0;
		KmerPos pos;
		uint64_t freq = 0;

		KmerFreq() {}
		KmerFreq(uint32_t const rk, uint64_t const code, KmerPos const & p, uint64_t const f) : k(rk), kcode(code), pos(p), freq(f) {}
	};

	typedef tarvic::autoarray::AutoArray<KmerFreq> KmerFreqArray;

	// the k letters of a code, first base first
	std::string printKmer(uint64_t const kcode, unsigned const k);

	struct KmerInfo
	{
		uint32_t k;
		uint64_t kcode;
		KillHeap killHeap;

		explicit KmerInfo(unsigned const rk) : k(rk), kcode(0), killHeap(0) {}

		void reset() { killHeap.clear(); }

		uint64_t getNextKmer(uint64_t const base) const
		{
			uint64_t const mask = k >= 32 ? ~static_cast<uint64_t>(0) : ((static_cast<uint64_t>(1) << (2 * k)) - 1);
			return ((kcode << 2) | base) & mask;
		}

		// the occurrences in kill order (ties in no particular order)
		void killOrdered(std::vector<KmerPos> & V) const;
		// appends from index o every occurrence whose ref equals p's (all share that coordinate)
		uint64_t getRefMatches(KmerPosArray & out, KmerPos const & p, uint64_t o) const;
		// appends from index o one record per distinct coordinate, in kill order
		uint64_t countFreq(KmerFreqArray & out, uint64_t o) const;
		/*
		 * The read-wise continuation of the occurrences [pa, pe) (one coordinate) into next:
		 * from index o the occurrences of next that start shift read positions after one of
		 * [pa, pe) in the same read (read order), then, per coordinate among them, next's other
		 * occurrences there from reads without one in that first list.
		 */
		static uint64_t mergeReadPos(KmerPos const * pa, KmerPos const * pe, KmerInfo const & next,
			KmerPosArray & out, int64_t const shift, uint64_t o);
	};

	typedef std::shared_ptr<KmerInfo> KmerInfoPtr;
}
#endif
