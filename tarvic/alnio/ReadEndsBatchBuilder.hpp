/*
 * ReadEndsBatchBuilder: the read-end stage of the duplicate marker's first pass. Batches of
 * pairs from a PairBatchSource get their tag ids from the tag function (on the caller's thread,
 * in input order, as DupTagNumbering needs; an empty function gives every pair 0), then the information of their reads (ReadEndsBase::ReadInfo, read
 * once) and their read-end entries (ReadEndsContainer::encodeEntry form) are built on `builders`
 * worker threads (0: on the caller's thread), and every pair is handed to the consumer on the
 * caller's thread, in input order, with what was built for it.
 *
 * run(source, consumer): takes batches until source.next() returns nullptr and hands each pair
 * to consumer(pair). A Pair holds first and second (either may be null; a pair with both has
 * both mates), their ReadInfo (valid for the present ones), and entries: the entries of the
 * pair end (both mapped), then the fragment end of first, then of second (mapped ones only);
 * the consumer advances entries past those it takes. At most maxJobs batches are out at a time;
 * more are taken only while the source has them at hand or none is out, since a batch given
 * back (release) may be what the source's producers wait for. Each batch goes back to the source
 * once its pairs are consumed.
 *
 * Errors: the first error met for a batch (its tag ids on the caller's thread, or a read end that
 * cannot be built on a worker) is kept with the pair it belongs to and thrown by run() when that
 * pair's turn comes, after the pairs before it were consumed; no batch is taken after a batch
 * whose tag ids failed. An error of the source is thrown once the batches before it are
 * consumed. An error of the consumer propagates at once. After an error the batches out are not
 * given back (the source is expected to be dropped).
 */
#ifndef TARVIC_ALNIO_READENDSBATCHBUILDER_HPP
#define TARVIC_ALNIO_READENDSBATCHBUILDER_HPP

#include <tarvic/alnio/BackgroundPairReader.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/ReadEndsBase.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct ReadEndsBatchBuilder
		{
			typedef ReadEndsBase::ReadInfo read_info_type;

			struct Pair
			{
				BamAlignment const * first;
				BamAlignment const * second;
				read_info_type const * info1;
				read_info_type const * info2;
				uint8_t const * & entries;
			};
			typedef std::function<void(Pair const &)> consumer_type;
			typedef std::function<uint64_t(BamAlignment const *, BamAlignment const *)> tag_function_type;

			// batches out at a time
			static uint64_t constexpr maxJobs = 4;

			ReadEndsBatchBuilder(BamHeader const & header, tag_function_type const & tags, unsigned int const builders);

			void run(PairBatchSource & source, consumer_type const & consumer);

			private:
			struct Job
			{
				PairBatch * batch = nullptr;
				// two per pair (first, second)
				std::vector<read_info_type> info;
				// tag number per pair (tag modes), set before the job is built
				std::vector<uint64_t> tagid;
				std::vector<uint8_t> entries;
				// the pairs before this one are built; error (if set) belongs to this one
				uint64_t buildEnd = 0;
				std::exception_ptr error;
			};

			BamHeader const & header;
			tag_function_type const tags;
			unsigned int const builders;
			// one read group cache per worker
			std::vector<ReadEndsBase::ReadGroupCache> caches;

			// the tag ids of a job's batch; false after an error (kept in the job)
			bool numberTags(Job & J);
			// builds the read information and entries of the pairs before J.buildEnd
			void build(Job & J, unsigned int const worker);
		};
	}
}
#endif
