/*
 * Turns batches of read pairs into read-end entries and hands the pairs to a consumer in input
 * order. run cycles a fixed set of jobs: it takes a batch, numbers its tags, submits the job for
 * building, then collects the oldest job, consumes its pairs and gives the batch back. numberTags
 * and build communicate through the job, where buildEnd counts the leading pairs that are usable
 * and error is what comes after them. Between submit and next a job belongs to the queue, so run
 * must not touch it.
 */
#include <tarvic/alnio/ReadEndsBatchBuilder.hpp>
#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/parallel/OrderedJobPool.hpp>

#include <deque>
#include <memory>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			// The read-end builders: an OrderedJobPool on the builder threads, or, with none, the jobs
			// run on the caller's thread when submitted and come back in the same order.
			template<typename job_type>
			struct BuildQueue
			{
				typedef typename tarvic::parallel::OrderedJobPool<job_type>::function_type function_type;

				BuildQueue(unsigned int const threads, function_type const & rfn)
				: fn(rfn), pool(threads ? new tarvic::parallel::OrderedJobPool<job_type>(threads, rfn) : nullptr), done() {}

				void submit(job_type * const job)
				{
					if (pool)
						pool->submit(job);
					else
					{
						fn(*job, 0);
						done.push_back(job);
					}
				}

				job_type * next()
				{
					if (pool)
						return pool->next();
					if (done.empty())
						return nullptr;
					job_type * const job = done.front();
					done.pop_front();
					return job;
				}

				private:
				function_type const fn;
				std::unique_ptr<tarvic::parallel::OrderedJobPool<job_type> > pool;
				std::deque<job_type *> done;
			};
		}

		// One cache exists even with no builders, because the inline path calls build with worker
		// index 0.
		ReadEndsBatchBuilder::ReadEndsBatchBuilder(BamHeader const & rheader, tag_function_type const & rtags, unsigned int const rbuilders)
		: header(rheader), tags(rtags), builders(rbuilders), caches(rbuilders ? rbuilders : 1)
		{
		}

		bool ReadEndsBatchBuilder::numberTags(Job & J)
		{
			if (!tags)
				return true;
			PairBatch const & B = *J.batch;
			if (J.tagid.size() < B.size)
				J.tagid.resize(B.size);
			uint64_t bi = 0;
			try
			{
				for (; bi < B.size; ++bi)
					J.tagid[bi] = tags(B.getFirst(bi), B.getSecond(bi));
			}
			catch (...)
			{
				// If tags throws at pair 4 of 10, buildEnd becomes 4, so pairs 0 to 3 are still
				// built and consumed before the throw. Should build then fail at pair 2, it lowers
				// buildEnd to 2 and replaces the error.
				J.buildEnd = bi;
				J.error = std::current_exception();
				return false;
			}
			return true;
		}

		void ReadEndsBatchBuilder::build(Job & J, unsigned int const w)
		{
			typedef ReadEndsContainer REC_type;
			ReadEndsBase::ReadGroupCache & cache = caches[w];
			PairBatch const & B = *J.batch;
			bool const tagged = static_cast<bool>(tags);
			// The vectors only grow and are reused between batches, so the info slot of an absent
			// read can hold old data; the null tests below keep it from being used.
			if (J.info.size() < 2 * B.size)
				J.info.resize(2 * B.size);
			// A pair yields at most three entries, so 100 pairs need room for 300. Sizing for this
			// up front matters because out is a raw pointer that a later resize would invalidate.
			if (J.entries.size() < 3 * B.size * REC_type::maxEntryLength)
				J.entries.resize(3 * B.size * REC_type::maxEntryLength);
			uint8_t * out = J.entries.data();
			uint64_t bi = 0;
			try
			{
				for (; bi < J.buildEnd; ++bi)
				{
					BamAlignment const * first = B.getFirst(bi);
					BamAlignment const * second = B.getSecond(bi);
					read_info_type & I1 = J.info[2 * bi];
					read_info_type & I2 = J.info[2 * bi + 1];
					if (first)
						I1.set(*first, header, cache);
					if (second)
						I2.set(*second, header, cache);
					uint64_t const tagid = tagged ? J.tagid[bi] : 0;
					bool const m1 = first && !BamAlignmentDecoderBase::isUnmap(I1.flags);
					bool const m2 = second && !BamAlignmentDecoderBase::isUnmap(I2.flags);
					if (m1 && m2)
					{
						ReadEndsBase RE;
						if (ReadEndsBase::orderOK(I1, I2))
							ReadEndsBase::fillFragPairInfo(*first, I1, *second, I2, RE, tagid);
						else
							ReadEndsBase::fillFragPairInfo(*second, I2, *first, I1, RE, tagid);
						out += REC_type::encodeEntry(RE, out);
					}
					if (m1)
					{
						ReadEndsBase RE;
						ReadEndsBase::fillFragInfo(I1, RE, tagid);
						out += REC_type::encodeEntry(RE, out);
					}
					if (m2)
					{
						ReadEndsBase RE;
						ReadEndsBase::fillFragInfo(I2, RE, tagid);
						out += REC_type::encodeEntry(RE, out);
					}
				}
			}
			catch (...)
			{
				// before any tag number error of the batch, so it is the first error
				J.buildEnd = bi;
				J.error = std::current_exception();
			}
		}

		void ReadEndsBatchBuilder::run(PairBatchSource & source, consumer_type const & consumer)
		{
			std::vector<Job> jobs(maxJobs);
			std::vector<Job *> freeJobs;
			for (auto & J : jobs)
				freeJobs.push_back(&J);
			// Declared after jobs, so it is destroyed first, also when an exception leaves run,
			// while the jobs it points to still exist.
			BuildQueue<Job> queue(builders, [this](Job & J, unsigned int const w) { build(J, w); });

			std::exception_ptr readError;
			bool inputDone = false;
			// a batch whose tag numbers failed: it is handled before more are read
			bool holdInput = false;
			for (;;)
			{
				// more batches only while they are at hand or no job is out: a finished job
				// releases its batch, which the collating threads may be waiting for
				while (!inputDone && !holdInput && !freeJobs.empty() && (freeJobs.size() == jobs.size() || source.ready()))
				{
					PairBatch * batch = nullptr;
					try
					{
						batch = source.next();
					}
					catch (...)
					{
						// thrown once the batches before it are handled
						readError = std::current_exception();
					}
					// A throwing source also ends up here, since batch is still null.
					if (!batch)
					{
						inputDone = true;
						break;
					}
					Job * const J = freeJobs.back();
					freeJobs.pop_back();
					J->batch = batch;
					J->buildEnd = batch->size;
					J->error = nullptr;
					if (!numberTags(*J))
						holdInput = true;
					// Submitted even after a tag error, so that the pairs before the failing one
					// reach the consumer.
					queue.submit(J);
				}

				Job * const J = queue.next();
				if (!J)
					break;
				PairBatch * const B = J->batch;
				// Entries are packed without gaps and Pair refers to this very pointer, so a
				// consumer that leaves some of a pair's entries untaken makes the next pair start
				// at the wrong one.
				uint8_t const * entries = J->entries.data();
				for (uint64_t bi = 0; bi < J->buildEnd; ++bi)
					consumer(Pair{B->getFirst(bi), B->getSecond(bi), &J->info[2 * bi], &J->info[2 * bi + 1], entries});
				if (J->error)
					std::rethrow_exception(J->error);
				J->batch = nullptr;
				source.release(B);
				freeJobs.push_back(J);
			}
			if (readError)
				std::rethrow_exception(readError);
		}
	}
}
