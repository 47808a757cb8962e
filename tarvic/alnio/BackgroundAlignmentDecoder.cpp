#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/exception/TarvicException.hpp>

namespace tarvic
{
	namespace alnio
	{
		BackgroundAlignmentDecoder::BackgroundAlignmentDecoder(BamAlignmentDecoder & rinner, bool const rputrank, uint64_t const batchRecords, uint64_t const numBatches)
		: BamAlignmentDecoder(rputrank), inner(rinner), batches(), freeBatches(), fullBatches(), lock(), changed(),
		  done(false), stopping(false), error(), current(nullptr), next(0), ended(false), thread()
		{
			if (!batchRecords || numBatches < 2)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BackgroundAlignmentDecoder: batch size " << batchRecords << " must be at least 1 and the number of batches " << numBatches << " at least 2" << std::endl;
				se.finish();
				throw se;
			}
			for (uint64_t i = 0; i < numBatches; ++i)
			{
				batches.emplace_back(new Batch(batchRecords));
				freeBatches.push_back(batches.back().get());
			}
			thread = std::thread([this] { run(); });
		}

		BackgroundAlignmentDecoder::~BackgroundAlignmentDecoder()
		{
			stopAndJoin();
		}

		void BackgroundAlignmentDecoder::stopAndJoin()
		{
			{
				std::lock_guard<std::mutex> G(lock);
				stopping = true;
			}
			changed.notify_all();
			if (thread.joinable())
				thread.join();
		}

		void BackgroundAlignmentDecoder::run()
		{
			std::exception_ptr kept;
			Batch * B = nullptr;
			auto takeFree = [this]() -> Batch * {
				std::unique_lock<std::mutex> G(lock);
				changed.wait(G, [this] { return stopping || !freeBatches.empty(); });
				if (stopping)
					return nullptr;
				Batch * const F = freeBatches.front();
				freeBatches.pop_front();
				return F;
			};
			auto hand = [this](Batch * F) {
				{
					std::lock_guard<std::mutex> G(lock);
					if (F->size)
						fullBatches.push_back(F);
					else
						freeBatches.push_back(F);
				}
				changed.notify_all();
			};
			try
			{
				bool more = true;
				while (more && (B = takeFree()))
				{
					while (B->size < B->records.size() && (more = inner.readAlignment(true)))
						B->records[B->size++].swap(inner.getAlignment());
					hand(B);
					B = nullptr;
				}
			}
			catch (...)
			{
				kept = std::current_exception();
				// the records read before the failure are still delivered
				if (B)
					hand(B);
			}
			{
				std::lock_guard<std::mutex> G(lock);
				error = kept;
				done = true;
			}
			changed.notify_all();
		}

		bool BackgroundAlignmentDecoder::readAlignmentInternal(bool const delayPutRank)
		{
			if (ended)
				return false;
			while (!current || next == current->size)
			{
				std::unique_lock<std::mutex> G(lock);
				if (current)
				{
					current->size = 0;
					freeBatches.push_back(current);
					current = nullptr;
					changed.notify_all();
				}
				changed.wait(G, [this] { return done || !fullBatches.empty(); });
				if (fullBatches.empty())
				{
					ended = true;
					if (error)
						std::rethrow_exception(error);
					return false;
				}
				current = fullBatches.front();
				fullBatches.pop_front();
				next = 0;
			}
			alignment.swap(current->records[next++]);
			if (!delayPutRank)
				putRank();
			return true;
		}
	}
}
