#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <exception>

namespace tarvic
{
	namespace alnio
	{
		BackgroundAlignmentDecoder::BackgroundAlignmentDecoder(BamAlignmentDecoder & rinner, bool const rputrank, uint64_t const batchRecords, uint64_t const numBatches)
		: BamAlignmentDecoder(rputrank), inner(rinner), callbacks(), rankOnThread(false), hashesOnThread(false),
		  handoff(new tarvic::parallel::BatchHandOff<Batch>("BackgroundAlignmentDecoder", batchRecords, numBatches)),
		  current(nullptr), next(0), ended(false), thread()
		{
			thread = std::thread([this] { run(); });
		}

		// with the tags put on the reader thread, the consumer side only counts
		BackgroundAlignmentDecoder::BackgroundAlignmentDecoder(BamAlignmentDecoder & rinner,
			std::vector<CollatingBamDecoderAlignmentInputCallback *> const & rcallbacks, bool const rrankOnThread,
			uint64_t const batchRecords, uint64_t const numBatches)
		: BamAlignmentDecoder(false), inner(rinner), callbacks(rcallbacks), rankOnThread(rrankOnThread), hashesOnThread(true),
		  handoff(new tarvic::parallel::BatchHandOff<Batch>("BackgroundAlignmentDecoder", batchRecords, numBatches)),
		  current(nullptr), next(0), ended(false), thread()
		{
			thread = std::thread([this] { run(); });
		}

		BackgroundAlignmentDecoder::~BackgroundAlignmentDecoder()
		{
			handoff->stop();
			if (thread.joinable())
				thread.join();
		}

		void BackgroundAlignmentDecoder::run()
		{
			std::exception_ptr kept;
			Batch * B = nullptr;
			try
			{
				bool more = true;
				uint64_t number = 0;
				// this object's members share cache lines with what the consumer changes for
				// every record: read them once, not for every record
				BamAlignmentDecoder & in = inner;
				tarvic::parallel::BatchHandOff<Batch> & H = *handoff;
				std::vector<CollatingBamDecoderAlignmentInputCallback *> const cbs(callbacks);
				bool const tag = rankOnThread;
				bool const hashes = hashesOnThread;
				while (more && (B = H.takeFree()))
				{
					uint64_t const capacity = B->records.size();
					BamAlignment * const R = B->records.data();
					uint32_t * const HV = B->hashes.data();
					uint64_t n = 0;
					try
					{
						while (n < capacity && (more = in.readAlignment(true)))
						{
							BamAlignment & A = R[n];
							A.swap(in.getAlignment());
							// a record whose callback or tag fails is not delivered
							for (auto * cb : cbs)
								(*cb)(A);
							if (tag)
								A.putRank("ZR", number);
							if (hashes)
								HV[n] = BamAlignment::hash32(A.D());
							number += 1;
							n += 1;
						}
					}
					catch (...)
					{
						B->size = n;
						throw;
					}
					B->size = n;
					if (B->size)
						H.putFull(B);
					else
						H.putFree(B);
					B = nullptr;
				}
			}
			catch (...)
			{
				kept = std::current_exception();
				// the records read before the failure are still delivered
				if (B && B->size)
					handoff->putFull(B);
				else if (B)
					handoff->putFree(B);
			}
			handoff->finish(kept);
		}

		bool BackgroundAlignmentDecoder::readAlignmentInternal(bool const delayPutRank)
		{
			if (ended)
				return false;
			while (!current || next == current->size)
			{
				if (current)
				{
					current->size = 0;
					handoff->putFree(current);
					current = nullptr;
				}
				try
				{
					current = handoff->takeFull();
				}
				catch (...)
				{
					ended = true;
					throw;
				}
				if (!current)
				{
					ended = true;
					return false;
				}
				next = 0;
			}
			alignment.swap(current->records[next++]);
			if (!delayPutRank)
				putRank();
			return true;
		}
	}
}
