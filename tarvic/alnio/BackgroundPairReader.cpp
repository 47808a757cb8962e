#include <tarvic/alnio/BackgroundPairReader.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <exception>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		BackgroundPairReader::BackgroundPairReader(CircularHashCollatingBamDecoder & rdecoder, uint64_t const batchPairs, uint64_t const numBatches)
		: decoder(rdecoder), handoff(new tarvic::parallel::BatchHandOff<Batch>("BackgroundPairReader", batchPairs, numBatches)), thread()
		{
			thread = std::thread([this] { run(); });
		}

		BackgroundPairReader::~BackgroundPairReader()
		{
			handoff->stop();
			if (thread.joinable())
				thread.join();
		}

		void BackgroundPairReader::run()
		{
			std::exception_ptr kept;
			Batch * B = nullptr;
			try
			{
				// the decoder's output entries are copied straight into the batch, placed as
				// tryPair() would hand them out: a pair, a single-end read or read-1 orphan as first, any
				// other orphan as second
				CircularHashCollatingBamDecoder::OutputBufferEntry const * E = nullptr;
				CircularHashCollatingBamDecoder & D = decoder;
				tarvic::parallel::BatchHandOff<Batch> & H = *handoff;
				B = H.takeFree();
				while (B && (E = D.process()))
				{
					uint64_t const i = B->size++;
					uint8_t present = 0;
					if (E->fpair)
					{
						B->first[i].copyFrom(E->Da, E->blocksizea);
						B->second[i].copyFrom(E->Db, E->blocksizeb);
						present = 3;
					}
					else if (E->fsingle || E->forphan1)
					{
						B->first[i].copyFrom(E->Da, E->blocksizea);
						present = 1;
					}
					else
					{
						B->second[i].copyFrom(E->Da, E->blocksizea);
						present = 2;
					}
					B->present[i] = present;
					if (B->size == B->capacity())
					{
						H.putFull(B);
						B = H.takeFree();
					}
				}
			}
			catch (...)
			{
				kept = std::current_exception();
			}
			// the pairs collated before the end (or a failure) are still delivered
			if (B && B->size)
				handoff->putFull(B);
			else if (B)
				handoff->putFree(B);
			handoff->finish(kept);
		}

		BackgroundPairReader::Batch * BackgroundPairReader::next()
		{
			return handoff->takeFull();
		}

		void BackgroundPairReader::release(Batch * const batch)
		{
			batch->size = 0;
			handoff->putFree(batch);
		}

		void BackgroundPairReader::finish()
		{
			if (thread.joinable())
				thread.join();
		}
	}
}
