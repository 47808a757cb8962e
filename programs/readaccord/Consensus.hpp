/*
 * Consensus parts and contigs of readaccord.
 *
 * ConsensusPart: consensus letters placed on the reference interval [from, to). print(ref) gives
 * the part's alignment to ref[from, to) as text for people: the alignment statistics, then the
 * alignment lines (80 columns, the reference as "ref" counted from from, the consensus as "cons"
 * counted from 0).
 *
 * ConsensusMerge::merge(parts, ref): disjoint parts sorted by from. Longer parts claim their
 * interval first (ties in input order); a shorter part keeps only the stretches no longer part
 * claimed, with the letters it aligns there (Extract::extract: inserted letters belong to the
 * reference base before them); pieces that touch are joined. A part reaching past ref's end is
 * refused by the range set ("[E] RangeSet<>::insert(): interval [...").
 *
 * mergeConsensus(...): merges the parts of one reference, aligns each merged part to its
 * reference stretch (piece by piece: the script of a contig is its pieces' scripts in a row, so
 * memory stays bounded by the longest piece, not the contig) and writes it as one mapped, unpaired record named
 * contig_<refid>_<refname>_<i>_<from>_<to> with fn, MD, NM and RG fields; parts ends empty. A name
 * that a BAM record cannot hold (254 characters or more, or an '@') is refused with an error.
 *
 * RgInfo: one read-group header line from its thirteen fields (empty text without an ID).
 */
#ifndef READACCORD_CONSENSUS_HPP
#define READACCORD_CONSENSUS_HPP

#include <tarvic/alnio/BamBlockWriterBase.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/lcs/AlignmentTraceContainer.hpp>
#include <tarvic/math/IntegerInterval.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace accord
{
	struct ConsensusPart
	{
		uint64_t from = 0;
		uint64_t to = 0;
		std::string consensus;

		ConsensusPart() {}
		ConsensusPart(uint64_t const rfrom, uint64_t const rto, std::string rconsensus) : from(rfrom), to(rto), consensus(std::move(rconsensus)) {}

		bool operator<(ConsensusPart const & o) const { return from < o.from; }
		uint64_t diameter() const { return to - from; }
		tarvic::math::IntegerInterval<int64_t> getInterval() const
		{
			if (to == from)
				return tarvic::math::IntegerInterval<int64_t>::empty();
			return tarvic::math::IntegerInterval<int64_t>(static_cast<int64_t>(from), static_cast<int64_t>(to) - 1);
		}
		std::string print(std::string const & ref) const;
		// the same text for a script of ref[from, to) against the consensus made elsewhere
		std::string print(std::string const & ref, tarvic::lcs::AlignmentTraceContainer const & trace) const;
	};

	std::ostream & operator<<(std::ostream & out, ConsensusPart const & P);

	struct ConsensusPartDiameterComparator
	{
		bool operator()(ConsensusPart const & a, ConsensusPart const & b) const { return a.diameter() < b.diameter(); }
	};

	// a claimed stretch [from, to) of the reference
	struct Range
	{
		uint64_t from = 0;
		uint64_t to = 0;
		Range() {}
		Range(uint64_t const rfrom, uint64_t const rto) : from(rfrom), to(rto) {}
		uint64_t getFrom() const { return from; }
		uint64_t getTo() const { return to; }
		tarvic::math::IntegerInterval<int64_t> getInterval() const
		{
			return tarvic::math::IntegerInterval<int64_t>(static_cast<int64_t>(from), static_cast<int64_t>(to) - 1);
		}
	};

	struct Extract
	{
		static std::string extract(ConsensusPart const & part, std::string const & ref, tarvic::math::IntegerInterval<int64_t> const & I);
	};

	struct ConsensusMerge
	{
		static std::vector<ConsensusPart> merge(std::vector<ConsensusPart> const & parts, std::string const & ref);
		// the steps of merge: the disjoint pieces sorted by from, the maximal runs [i, j) of
		// pieces that touch, and one run joined into a part
		static std::vector<ConsensusPart> pieces(std::vector<ConsensusPart> const & parts, std::string const & ref);
		static std::vector<std::pair<uint64_t, uint64_t>> runs(std::vector<ConsensusPart> const & pieces);
		static ConsensusPart joinRun(std::vector<ConsensusPart> const & pieces, std::pair<uint64_t, uint64_t> const & run);
	};

	struct RgInfo
	{
		std::string ID, CN, DS, DT, FO, KS, LB, PG, PI, PL, PM, PU, SM;
		std::string toString() const;
	};

	void mergeConsensus(std::vector<ConsensusPart> & parts, int64_t const refId, std::string const & refSeq, std::string const & fullName,
		tarvic::alnio::BamHeader const & header, int32_t const verbose, tarvic::alnio::BamBlockWriterBase & writer);
}
#endif
