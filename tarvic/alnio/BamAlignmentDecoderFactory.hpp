/*
 * BamAlignmentDecoderFactory: chooses and builds the reader for one alignment input and returns
 * it inside its owning wrapper.
 *
 * Standard input (the given stream) is used when the file name is empty or "-"; otherwise the
 * file is opened by name. "bam" with more than one thread gives the thread-pool reader (on STP
 * when it is set, else on a pool of its own), with 0 or 1 threads the serial reader (the range
 * reader for a file with a non-empty range, which needs an index beside it); "sam" and
 * "tarvicsam" give the SAM reader. Ranges, copy streams and formats that the reader cannot
 * serve are refused with a TarvicException before any file is opened; opening and reading
 * errors are those of the stream and of the chosen reader.
 *
 * STP: a process-wide thread pool (not owned, null by default) that parallel readers share when
 * it is set; whoever sets it keeps the pool alive while readers use it.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTDECODERFACTORY_HPP
#define TARVIC_ALNIO_BAMALIGNMENTDECODERFACTORY_HPP

#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/parallel/SimpleThreadPool.hpp>

#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentDecoderFactory
		{
			static tarvic::parallel::SimpleThreadPool * STP;

			static std::set<std::string> getValidInputFormatsSet();
			static std::string getValidInputFormats();

			static std::unique_ptr<BamAlignmentDecoderWrapper> construct(BamAlignmentDecoderInfo const & info, std::istream & istdin);
			static std::unique_ptr<BamAlignmentDecoderWrapper> construct(BamAlignmentDecoderInfo const & info, bool const putrank, std::istream & istdin);
			static std::unique_ptr<BamAlignmentDecoderWrapper> construct(
				std::istream & istdin,
				std::string const & inputfilename,
				std::string const & inputformat,
				uint64_t const inputthreads,
				std::string const & reference,
				bool const putrank,
				std::ostream * copystream,
				std::string const & range,
				bool const loadCramIndex);
		};
	}
}
#endif
