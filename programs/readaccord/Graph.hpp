/*
 * The k-mer graph of one window and its consensus parts.
 *
 * Vertices are (k-mer, coordinate) pairs (BranchPoint); a KmerLink joins an occurrence to the
 * k-mer that follows it one base later in the same reads. Unbranched runs of links collapse into
 * chains (BranchLink) between branch points and dead ends; every connected component of the chain
 * graph gives one consensus part, grown from the chain holding the best-supported link along the
 * heaviest neighbouring chains. Links exist only from coordinates starting at or after the window
 * start to coordinates starting before the window end, so the graph has no cycles (coordinates
 * strictly increase along a read).
 *
 * handleConsensus(...): the window's parts, merged and sorted by start; none (and no dump) when no
 * pending occurrence ends inside the window. KM and endHeap are only read; the scratch arrays are
 * the caller's, filled from index 0 and never shrunk. When the window has chains, the chain dump
 * and the dominator dump are written (GraphDump.hpp), each advancing dotCounter by one.
 */
#ifndef READACCORD_GRAPH_HPP
#define READACCORD_GRAPH_HPP

#include <Consensus.hpp>
#include <KmerCollection.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace accord
{
	struct BranchPoint
	{
		uint32_t k = 0;
		uint64_t kcode = 0;
		KmerCoordinate ref;

		BranchPoint() {}
		BranchPoint(uint32_t const rk, uint64_t const code, KmerCoordinate const & r) : k(rk), kcode(code), ref(r) {}
		bool operator<(BranchPoint const & o) const { return kcode != o.kcode ? kcode < o.kcode : ref < o.ref; }
		bool operator==(BranchPoint const & o) const { return !(*this < o) && !(o < *this); }
	};

	std::ostream & operator<<(std::ostream & out, BranchPoint const & p);

	struct KmerLink
	{
		uint32_t k = 0;
		uint64_t fromCode = 0;
		uint64_t toCode = 0;
		KmerCoordinate fromRef;
		KmerCoordinate toRef;
		uint64_t fromFreq = 0;
		uint64_t linkFreq = 0;
		uint64_t readIdLow = 0;
		uint64_t readIdHigh = 0;

		KmerLink() {}
		KmerLink(uint32_t rk, uint64_t rfromCode, uint64_t rtoCode, KmerCoordinate const & rfromRef, KmerCoordinate const & rtoRef,
			uint64_t rfromFreq, uint64_t rlinkFreq, uint64_t rlow, uint64_t rhigh)
		: k(rk), fromCode(rfromCode), toCode(rtoCode), fromRef(rfromRef), toRef(rtoRef), fromFreq(rfromFreq), linkFreq(rlinkFreq),
		  readIdLow(rlow), readIdHigh(rhigh)
		{
		}
		BranchPoint getFrom() const { return BranchPoint(k, fromCode, fromRef); }
		BranchPoint getTo() const { return BranchPoint(k, toCode, toRef); }
	};

	std::ostream & operator<<(std::ostream & out, KmerLink const & L);

	struct KmerLinkFromPosComparator
	{
		bool operator()(KmerLink const & a, KmerLink const & b) const
		{
			if (a.fromCode != b.fromCode) return a.fromCode < b.fromCode;
			return a.fromRef < b.fromRef;
		}
	};

	struct BranchLink
	{
		BranchPoint from;
		BranchPoint to;
		uint64_t weightSum = 0;
		uint64_t fromWeightSum = 0;
		uint64_t toWeightSum = 0;
		uint64_t linkCount = 0;
		uint64_t linkLow = 0;
		uint64_t linkHigh = 0;

		BranchLink() {}
		explicit BranchLink(BranchPoint const & rfrom) : from(rfrom) {}
		BranchLink(BranchPoint const & rfrom, BranchPoint const & rto) : from(rfrom), to(rto) {}

		double getWeight() const { return static_cast<double>(weightSum) / static_cast<double>(linkCount + 1); }
		double getFromWeight() const { return static_cast<double>(fromWeightSum) / static_cast<double>(linkCount); }
		double getToWeight() const { return static_cast<double>(toWeightSum) / static_cast<double>(linkCount); }
		bool operator<(BranchLink const & o) const
		{
			if (from < o.from) return true;
			if (o.from < from) return false;
			return getWeight() < o.getWeight();
		}
	};

	std::ostream & operator<<(std::ostream & out, BranchLink const & L);

	struct BranchLinkFromComparator
	{
		bool operator()(BranchLink const & a, BranchLink const & b) const { return a.from < b.from; }
	};
	struct BranchLinkToComparator
	{
		bool operator()(BranchLink const & a, BranchLink const & b) const { return a.to < b.to; }
	};
	struct BranchLinkFromToComparator
	{
		bool operator()(BranchLink const & a, BranchLink const & b) const
		{
			if (a.from < b.from) return true;
			if (b.from < a.from) return false;
			return a.to < b.to;
		}
	};

	// the arrays the graph builder reuses from window to window
	struct GraphScratch
	{
		KmerFreqArray freqs;
		tarvic::autoarray::AutoArray<KmerLink> links;
		KmerPosArray occA;
		KmerPosArray occB;
		tarvic::autoarray::AutoArray<uint64_t> readIds;
		tarvic::autoarray::AutoArray<KmerLink> chainLinks;
	};

	struct WindowSpec
	{
		unsigned k;
		uint64_t minFreq;
		int64_t refid;
		int64_t from;
		int64_t to;
	};

	std::vector<ConsensusPart> handleConsensus(WindowSpec const & W, uint64_t & dotCounter, GraphScratch & scratch,
		EndHeap const & endHeap, KmerMap const & KM, std::string const & refSeq);
}
#endif
