#include <tarvic/alnio/BackgroundPairReader.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <utility>

namespace tarvic
{
	namespace alnio
	{
		BackgroundPairReader::BackgroundPairReader(CircularHashCollatingBamDecoder & rdecoder, uint64_t const batchPairs, uint64_t const numBatches)
		: decoder(rdecoder), batches(), freeBatches(), fullBatches(), lock(), changed(), done(false), stopping(false), error(), thread()
		{
			if (!batchPairs || numBatches < 2)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BackgroundPairReader: batch size " << batchPairs << " must be at least 1 and the number of batches " << numBatches << " at least 2" << std::endl;
				se.finish();
				throw se;
			}
			for (uint64_t i = 0; i < numBatches; ++i)
			{
				batches.emplace_back(new Batch(batchPairs));
				freeBatches.push_back(batches.back().get());
			}
			thread = std::thread([this] { run(); });
		}

		BackgroundPairReader::~BackgroundPairReader()
		{
			stopAndJoin();
		}

		void BackgroundPairReader::stopAndJoin()
		{
			{
				std::lock_guard<std::mutex> G(lock);
				stopping = true;
			}
			changed.notify_all();
			if (thread.joinable())
				thread.join();
		}

		BackgroundPairReader::Batch * BackgroundPairReader::takeFree()
		{
			std::unique_lock<std::mutex> G(lock);
			changed.wait(G, [this] { return stopping || !freeBatches.empty(); });
			if (stopping)
				return nullptr;
			Batch * const B = freeBatches.front();
			freeBatches.pop_front();
			return B;
		}

		void BackgroundPairReader::putFull(Batch * const batch)
		{
			{
				std::lock_guard<std::mutex> G(lock);
				fullBatches.push_back(batch);
			}
			changed.notify_all();
		}

		void BackgroundPairReader::run()
		{
			std::exception_ptr kept;
			try
			{
				std::pair<BamAlignment const *, BamAlignment const *> P;
				Batch * B = takeFree();
				while (B && decoder.tryPair(P))
				{
					uint64_t const i = B->size++;
					uint8_t present = 0;
					if (P.first)
					{
						B->first[i].copyFrom(*P.first);
						present |= 1;
					}
					if (P.second)
					{
						B->second[i].copyFrom(*P.second);
						present |= 2;
					}
					B->present[i] = present;
					if (B->size == B->capacity())
					{
						putFull(B);
						B = takeFree();
					}
				}
				if (B)
				{
					if (B->size)
						putFull(B);
					else
					{
						std::lock_guard<std::mutex> G(lock);
						freeBatches.push_back(B);
					}
				}
			}
			catch (...)
			{
				kept = std::current_exception();
			}
			{
				std::lock_guard<std::mutex> G(lock);
				error = kept;
				done = true;
			}
			changed.notify_all();
		}

		BackgroundPairReader::Batch * BackgroundPairReader::next()
		{
			std::unique_lock<std::mutex> G(lock);
			changed.wait(G, [this] { return done || !fullBatches.empty(); });
			if (!fullBatches.empty())
			{
				Batch * const B = fullBatches.front();
				fullBatches.pop_front();
				return B;
			}
			if (error)
				std::rethrow_exception(error);
			return nullptr;
		}

		void BackgroundPairReader::release(Batch * const batch)
		{
			batch->size = 0;
			{
				std::lock_guard<std::mutex> G(lock);
				freeBatches.push_back(batch);
			}
			changed.notify_all();
		}

		void BackgroundPairReader::finish()
		{
			{
				std::unique_lock<std::mutex> G(lock);
				changed.wait(G, [this] { return done; });
			}
			if (thread.joinable())
				thread.join();
			if (error)
				std::rethrow_exception(error);
		}
	}
}
