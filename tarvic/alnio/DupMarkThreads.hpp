/*
 * DupMarkThreads: how the duplicate marker spends its thread budget.
 *
 * The budget is the two thread options, inputthreads and outputthreads (0: one per processor).
 * The BGZF reader and writer use them as they always do (inputthreads workers inflate the input
 * and the read-name file, outputthreads workers deflate the output; a count of 1 runs the
 * serial reader or writer on the calling thread). Every other busy thread of the program (the
 * checking, collating, read-end building, sorting, packing and merging helpers) comes out of
 * the helpers left: inputthreads + outputthreads - 2. With inputthreads=1 and outputthreads=1
 * no helper is left, and the whole program runs on its main thread (threads that only wait at
 * a hand-off, if any, do no work).
 *
 * The helpers go to the stages in the order in which they pay (a share is only granted when
 * the helpers left cover it); fromBudget(in, out) returns the shares. With 14 or more helpers
 * (8/8) every stage gets its full share:
 *   first pass: 2 collating threads (one shard of the name hashes each), a framing thread for
 *   the input, 2 checking workers and a delivering thread, 3 read-end builders, a background run
 *   writer per read-end container with 3 sorting and 3 packing threads, a compressing thread for
 *   the read-name file;
 *   decisions: the fragment groups on a thread of their own beside the pair groups, the pair
 *   merge and grouping on one more, 3 decoding workers per container's merge;
 *   second pass: the writer deflates with outputthreads + inputthreads - 2 workers.
 */
#ifndef TARVIC_ALNIO_DUPMARKTHREADS_HPP
#define TARVIC_ALNIO_DUPMARKTHREADS_HPP

#include <tarvic/alnio/ReadEndsContainer.hpp>

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct DupMarkThreads
		{
			// the options, resolved (0 became the processor count)
			uint64_t inputThreads = 1;
			uint64_t outputThreads = 1;
			// helpers besides the BGZF workers and the main thread
			uint64_t helpers = 0;

			// first pass
			// threads collating the mates, each its shard of the name hashes (0: the main thread
			// collates, one shard)
			unsigned int collators = 0;
			// the input is framed (and with checkers checked) on a thread of its own
			bool framingThread = false;
			// workers that check the framed records (with a thread that delivers them in order)
			unsigned int checkers = 0;
			// workers that build the read ends of a batch of pairs (0: the main thread builds)
			unsigned int builders = 0;
			// threads of the runs of each read-end container
			ReadEndsContainer::RunThreads runs;
			// the read-name file is compressed on a thread of its own
			bool nameThread = false;

			// decisions
			// the fragment groups are decided on a thread of their own beside the pair groups
			bool concurrentDecisions = false;
			// the pair merge and grouping run on a thread of their own
			bool groupThread = false;
			// workers that decode each container's runs ahead of its merge
			unsigned int mergeWorkers = 0;

			// second pass
			// deflating workers of the output writer: outputThreads, plus the helpers the second
			// pass has no other use for. Inflating the input again keeps about one of the
			// inputThreads busy and the record loop is the main thread, so a parallel writer gets
			// inputThreads - 2 more (at 8/8: 14); the compression of the output is what bounds
			// the pass, and the output bytes do not depend on the worker count.
			uint64_t secondPassWriters = 1;

			// the shares of the budget; inputThreads and outputThreads as the options give them
			static DupMarkThreads fromBudget(uint64_t const inputThreads, uint64_t const outputThreads);
			// 0 as one per processor (at least 1)
			static uint64_t resolve(uint64_t const threads);
		};
	}
}
#endif
