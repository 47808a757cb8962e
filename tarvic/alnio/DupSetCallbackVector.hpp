/*
 * DupSetCallbackVector: the duplicate set as one bit per input rank, plus the per-library
 * duplicate counters in the caller's metrics map (library id -> DuplicationMetrics).
 *
 * DupSetCallbackVector(n, metrics): n clear bits; the map is referenced, not copied, and must
 * outlive the set. operator()(r) sets the bit of r's read-1 rank and, when r is paired, of its
 * read-2 rank, then adds 1 to the read-pair duplicates (paired) or to the unpaired-read
 * duplicates (fragment) of library (uint16_t) r.libraryId, creating the entry when missing.
 * The bit stays set when an alignment is marked again; the counters count every decision.
 * getNumDups(): number of set bits. addOpticalDuplicates(lib, n): adds n to the library's
 * optical duplicates. isMarked(rank): the bit. flush(): nothing.
 *
 * addAll(o): adds the decisions of another set over the same ranks, as if they had been made
 * on this one: bits are or-ed, and every library's duplicate counters of o are added to this
 * set's map (entries created when missing). A set of another length throws a TarvicException.
 * This lets independent groups (the pair and the fragment pass) be decided on two threads.
 *
 * A rank not below n (operator() or isMarked) throws a TarvicException: the ranks come from
 * the input and are never written outside of the vector.
 */
#ifndef TARVIC_ALNIO_DUPSETCALLBACKVECTOR_HPP
#define TARVIC_ALNIO_DUPSETCALLBACKVECTOR_HPP

#include <tarvic/alnio/DupSetCallback.hpp>
#include <tarvic/alnio/DuplicationMetrics.hpp>
#include <tarvic/bitio/BitVectorTemplate.hpp>

#include <cstdint>
#include <map>
#include <memory>

namespace tarvic
{
	namespace alnio
	{
		struct DupSetCallbackVector : public DupSetCallback
		{
			typedef std::map<uint64_t, DuplicationMetrics> metrics_map_type;

			tarvic::bitio::BitVectorTemplate<uint64_t> B;
			std::unique_ptr<metrics_map_type> pmetrics;
			metrics_map_type & metrics;

			DupSetCallbackVector(uint64_t const n, metrics_map_type & rmetrics);

			void operator()(ReadEnds const & r) override;
			uint64_t getNumDups() const override;
			void addOpticalDuplicates(uint64_t const library, uint64_t const count) override;
			bool isMarked(uint64_t const rank) const override;
			void addAll(DupSetCallbackVector const & o);
			void flush(uint64_t const) override {}

			private:
			void checkRank(uint64_t const rank) const;
		};
	}
}
#endif
