#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <exception>

namespace tarvic
{
	namespace alnio
	{
		BackgroundAlignmentDecoder::BackgroundAlignmentDecoder(BamAlignmentDecoder & rinner, bool const rputrank, uint64_t const batchRecords, uint64_t const numBatches)
		: BamAlignmentDecoder(rputrank), inner(rinner),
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
				while (more && (B = handoff->takeFree()))
				{
					while (B->size < B->records.size() && (more = inner.readAlignment(true)))
						B->records[B->size++].swap(inner.getAlignment());
					if (B->size)
						handoff->putFull(B);
					else
						handoff->putFree(B);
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
