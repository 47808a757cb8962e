/*
 * The k-mer stores of readaccord and their filling and flushing.
 *
 * KM1 holds the k-mers with exactly one pending occurrence, KM those with two or more; a code is
 * in at most one of them. endHeap holds one (reference end position, code) entry per pending
 * occurrence, least on top. KmerInfo objects come from a pool and return to it when their last
 * occurrence is flushed.
 *
 * KmerCollector::collect(algn, readid, s, L) files every k-mer of one admitted alignment whose
 * CIGAR holds only =, X, I, D, S, H, P (M normalised away): the CIGAR becomes an edit script, the
 * read's positions are mapped to the reference through it, and each k-mer goes to KmerCallback.
 * It then checks that every run of k match steps of the script gave the occurrence it implies;
 * a miss is a programming error, reported on standard error before an assertion stops the run.
 * A script that covers other than L reference bases (N operations) is refused with an error.
 *
 * handleKMEnd(..., bound): drops every pending occurrence whose reference end position is at most
 * bound; with the largest bound both maps become empty.
 *
 * The active set keeps each admitted record with its script and mapping (BamAlignmentHeapElement,
 * least reference end on top) until no later window can need it; the three objects come from
 * pools and go back to them.
 */
#ifndef READACCORD_KMERCOLLECTION_HPP
#define READACCORD_KMERCOLLECTION_HPP

#include <Kmer.hpp>

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/clustering/KmerBase.hpp>
#include <tarvic/fastx/SingleWordDNABitBuffer.hpp>
#include <tarvic/lcs/AlignmentTraceContainer.hpp>
#include <tarvic/lcs/PosMapping.hpp>
#include <tarvic/util/FiniteSizeHeap.hpp>
#include <tarvic/util/GrowingFreeList.hpp>

#include <functional>
#include <unordered_map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace accord
{
	// looked up once or twice per occurrence; the graph builder visits KM in code order itself
	typedef std::unordered_map<uint64_t, KmerInfoPtr> KmerMap;
	typedef std::pair<uint64_t, uint64_t> EndEntry;
	typedef tarvic::util::FiniteSizeHeap<EndEntry> EndHeap;

	// shared handles for the pools: the empty handle is null, deallocation drops the handle
	template<typename T>
	struct SharedTypeInfo
	{
		typedef std::shared_ptr<T> pointer_type;
		static pointer_type getNullPointer() { return pointer_type(); }
		static void deallocate(pointer_type & p) { p.reset(); }
	};

	typedef SharedTypeInfo<tarvic::alnio::BamAlignment> BamAlignmentTypeInfo;
	typedef SharedTypeInfo<tarvic::lcs::AlignmentTraceContainer> AlignmentTraceContainerTypeInfo;
	typedef SharedTypeInfo<tarvic::lcs::PosMapping> PosMappingTypeInfo;
	typedef SharedTypeInfo<KmerInfo> KmerInfoTypeInfo;

	struct BamAlignmentAllocator
	{
		std::shared_ptr<tarvic::alnio::BamAlignment> operator()() const { return std::make_shared<tarvic::alnio::BamAlignment>(); }
	};
	struct AlignmentTraceContainerAllocator
	{
		std::shared_ptr<tarvic::lcs::AlignmentTraceContainer> operator()() const { return std::make_shared<tarvic::lcs::AlignmentTraceContainer>(0); }
	};
	struct PosMappingAllocator
	{
		std::shared_ptr<tarvic::lcs::PosMapping> operator()() const { return std::make_shared<tarvic::lcs::PosMapping>(); }
	};
	struct KmerInfoAllocator
	{
		unsigned k = 0;
		KmerInfoAllocator() {}
		explicit KmerInfoAllocator(unsigned const rk) : k(rk) {}
		std::shared_ptr<KmerInfo> operator()() const { return std::make_shared<KmerInfo>(k); }
	};

	typedef tarvic::util::GrowingFreeList<tarvic::alnio::BamAlignment, BamAlignmentAllocator, BamAlignmentTypeInfo> BamAlignmentPool;
	typedef tarvic::util::GrowingFreeList<tarvic::lcs::AlignmentTraceContainer, AlignmentTraceContainerAllocator, AlignmentTraceContainerTypeInfo> TracePool;
	typedef tarvic::util::GrowingFreeList<tarvic::lcs::PosMapping, PosMappingAllocator, PosMappingTypeInfo> PosMappingPool;
	typedef tarvic::util::GrowingFreeList<KmerInfo, KmerInfoAllocator, KmerInfoTypeInfo> KmerInfoPool;

	struct BamAlignmentHeapElement
	{
		std::shared_ptr<tarvic::alnio::BamAlignment> algn;
		std::shared_ptr<tarvic::lcs::AlignmentTraceContainer> trace;
		std::shared_ptr<tarvic::lcs::PosMapping> mapping;
		int64_t from = 0;
		int64_t to = 0;
		uint64_t id = 0;

		BamAlignmentHeapElement() {}
		bool operator<(BamAlignmentHeapElement const & o) const { return to < o.to; }
	};

	// files the k-mers of one read into the stores
	struct KmerCallback
	{
		uint32_t k;
		uint64_t readid;
		uint64_t readoffset;
		std::shared_ptr<tarvic::lcs::PosMapping> mapping;
		KmerInfoPool & kmerInfoPool;
		KmerMap & KM1;
		KmerMap & KM;
		EndHeap & endHeap;
		// occurrences, sorted and table are the collector's, reused by every read
		KmerPosArray & occurrences;
		KmerPosArray & sorted;
		uint64_t count = 0;
		std::vector<RefPoint> & table; // read position -> coordinate, filled on first use

		KmerCallback(uint32_t rk, uint64_t rreadid, uint64_t rreadoffset, std::shared_ptr<tarvic::lcs::PosMapping> rmapping,
			KmerInfoPool & rpool, KmerMap & rKM1, KmerMap & rKM, EndHeap & rendHeap, KmerPosArray & roccurrences,
			KmerPosArray & rsorted, std::vector<RefPoint> & rtable)
		: k(rk), readid(rreadid), readoffset(rreadoffset), mapping(std::move(rmapping)), kmerInfoPool(rpool), KM1(rKM1), KM(rKM),
		  endHeap(rendHeap), occurrences(roccurrences), sorted(rsorted), table(rtable)
		{
			table.clear();
		}

		void operator()(uint64_t const kcode, uint64_t const j);
		RefPoint mapped(uint64_t const p);
		void sort();
		bool havePos(KmerPos const & q) const;
		void print(std::ostream & out, std::string const & prefix) const;
	};

	void handleKMEnd(unsigned const k, EndHeap & endHeap, KmerMap & KM1, KmerMap & KM, int64_t const bound, KmerInfoPool & pool);

	struct KmerCollector
	{
		unsigned const k;
		KmerMap KM1;
		KmerMap KM;
		EndHeap endHeap;
		KmerInfoPool kmerInfoPool;
		TracePool tracePool;
		PosMappingPool mappingPool;
		BamAlignmentPool alignmentPool;
		tarvic::util::FiniteSizeHeap<BamAlignmentHeapElement> active;

		explicit KmerCollector(unsigned const rk);

		// files the k-mers of an admitted alignment on [s, s + L) and keeps it in the active set
		void collect(tarvic::alnio::BamAlignment const & algn, uint64_t const readid, int64_t const s, int64_t const L);
		// returns to the pools every active element on another reference or ending at or before s
		void release(int64_t const refid, int64_t const s);
		void releaseAll();
		void flush(int64_t const bound) { handleKMEnd(k, endHeap, KM1, KM, bound, kmerInfoPool); }

		private:
		tarvic::clustering::KmerBase enumerator;
		tarvic::fastx::SingleWordDNABitBuffer kbuffer;
		KmerPosArray occurrences;
		KmerPosArray sortedOccurrences;
		std::vector<RefPoint> positionTable;
		tarvic::autoarray::AutoArray<tarvic::lcs::AlignmentTraceContainer::KMatch> kmatches;
		KmerPosArray exact;
		tarvic::alnio::BamAlignment::cigar_pair_array_type ops;
		std::string read;

		void selfCheck(tarvic::alnio::BamAlignment const & algn, KmerCallback & callback, tarvic::lcs::AlignmentTraceContainer const & trace,
			uint64_t const fs, uint64_t const nexact);
		void putBack(BamAlignmentHeapElement & E);
	};
}
#endif
