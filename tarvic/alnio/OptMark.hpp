/*
 * OptMark: the optical-duplicate sink of clonegauge. Every reported (duplicate rank, reference
 * rank) pair goes into an external sort on the temporary file `name` (registered for removal
 * by the sorter; sort buffer of 16 MiB, one sort thread). The buffer holds the pairs of about half a
 * million optical duplicates, so a typical run sorts them in memory as one block; a small buffer
 * would write thousands of short runs and merge them again in several passes.
 *
 * getMerger() (once) ends the sort and returns the owned reader of all pairs ordered by
 * reference rank, then duplicate rank (read-back window 65536). Errors of the sort (file
 * creation, writing, a second call) are TarvicExceptions.
 */
#ifndef TARVIC_ALNIO_OPTMARK_HPP
#define TARVIC_ALNIO_OPTMARK_HPP

#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/alnio/OptEntry.hpp>
#include <tarvic/alnio/OptEntryRefRankCmp.hpp>
#include <tarvic/sorting/SerialisingSortingBufferedOutputFile.hpp>

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct OptMark : public DupMarkBase::MarkOptical
		{
			typedef tarvic::sorting::SerialisingSortingBufferedOutputFile<OptEntry, OptEntryRefRankCmp> sorter_type;
			typedef sorter_type::merger_ptr_type merger_ptr_type;

			std::string const name;
			sorter_type::unique_ptr_type sorter;

			// 16 MiB of optical entries sorted in memory per run, rather than a block of 1 KiB: a
			// large input then gives a few runs and one merge instead of millions of tiny runs
			// and their read windows. This bounds the memory of the optical sort.
			static uint64_t getSortBufferBytes() { return 16ull * 1024 * 1024; }

			explicit OptMark(std::string const & rname)
			: name(rname), sorter(new sorter_type(name, getSortBufferBytes(), 1))
			{
			}

			void operator()(uint64_t const duplicateRank, uint64_t const referenceRank) override
			{
				sorter->put(OptEntry(duplicateRank, referenceRank));
			}

			merger_ptr_type getMerger()
			{
				return sorter->getMerger(65536);
			}
		};
	}
}
#endif
