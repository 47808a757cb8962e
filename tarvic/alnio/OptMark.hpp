/*
 * OptMark: the optical-duplicate sink of clonegauge. Every reported (duplicate rank, reference
 * rank) pair goes into an external sort on the temporary file `name` (registered for removal
 * by the sorter; sort buffer of 1024 records, one sort thread).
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

			explicit OptMark(std::string const & rname)
			: name(rname), sorter(new sorter_type(name, 1024, 1))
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
