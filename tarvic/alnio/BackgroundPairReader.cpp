#include <tarvic/alnio/BackgroundPairReader.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <exception>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			// every decoder may hold a batch it is filling while the caller waits for another
			uint64_t checkedBatches(uint64_t const numBatches, uint64_t const numDecoders)
			{
				if (numBatches <= numDecoders)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BackgroundPairReader: " << numBatches << " batches for " << numDecoders
						<< " decoders, there must be more batches than decoders" << std::endl;
					se.finish();
					throw se;
				}
				return numBatches;
			}
		}

		BackgroundPairReader::BackgroundPairReader(CircularHashCollatingBamDecoder & rdecoder, uint64_t const batchPairs, uint64_t const numBatches)
		: decoders(1, &rdecoder), handoff(new tarvic::parallel::BatchHandOff<Batch>("BackgroundPairReader", batchPairs, numBatches)), threads(),
		  onThreads(true), inlineDecoder(0), inlineError()
		{
			start();
		}

		BackgroundPairReader::BackgroundPairReader(std::vector<CircularHashCollatingBamDecoder *> const & rdecoders, uint64_t const batchPairs, uint64_t const numBatches,
			bool const ronThreads)
		: decoders(rdecoders),
		  handoff(new tarvic::parallel::BatchHandOff<Batch>("BackgroundPairReader", batchPairs,
			checkedBatches(numBatches, rdecoders.size()), static_cast<unsigned int>(rdecoders.size()))),
		  threads(), onThreads(ronThreads), inlineDecoder(0), inlineError()
		{
			if (onThreads)
				start();
		}

		void BackgroundPairReader::start()
		{
			try
			{
				for (auto * D : decoders)
					threads.emplace_back([this, D] { run(*D); });
			}
			catch (...)
			{
				for (auto * D : decoders)
					D->stopInput();
				handoff->stop();
				for (auto & T : threads)
					T.join();
				throw;
			}
		}

		BackgroundPairReader::~BackgroundPairReader()
		{
			// after finish() the decoders are the caller's again (and may be gone)
			bool running = false;
			for (auto & T : threads)
				running = running || T.joinable();
			if (!running)
				return;
			// a thread may wait for input that a stopped sibling would have let through
			for (auto * D : decoders)
				D->stopInput();
			handoff->stop();
			for (auto & T : threads)
				if (T.joinable())
					T.join();
		}

		void BackgroundPairReader::run(CircularHashCollatingBamDecoder & decoder)
		{
			std::exception_ptr kept;
			Batch * B = nullptr;
			try
			{
				tarvic::parallel::BatchHandOff<Batch> & H = *handoff;
				B = H.takeFree();
				while (B && fill(decoder, *B))
				{
					H.putFull(B);
					B = H.takeFree();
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

		bool BackgroundPairReader::fill(CircularHashCollatingBamDecoder & D, Batch & B)
		{
			// the decoder's output entries are copied straight into the batch, placed as
			// tryPair() would hand them out: a pair, a single-end read or read-1 orphan as first,
			// any other orphan as second
			CircularHashCollatingBamDecoder::OutputBufferEntry const * E = nullptr;
			while (B.size < B.capacity())
			{
				// the slots a few pairs ahead were last written on the consumers' cores: their
				// first lines are fetched for writing before the copies reach them
				uint64_t const ahead = B.size + 4;
				if (ahead < B.capacity())
				{
					B.first[ahead].prefetchForWrite();
					B.second[ahead].prefetchForWrite();
				}
				if (!(E = D.process()))
					return false;
				uint64_t const i = B.size++;
				uint8_t present = 0;
				if (E->fpair)
				{
					B.first[i].copyFrom(E->Da, E->blocksizea);
					B.second[i].copyFrom(E->Db, E->blocksizeb);
					present = 3;
				}
				else if (E->fsingle || E->forphan1)
				{
					B.first[i].copyFrom(E->Da, E->blocksizea);
					present = 1;
				}
				else
				{
					B.second[i].copyFrom(E->Da, E->blocksizea);
					present = 2;
				}
				B.present[i] = present;
			}
			return true;
		}

		BackgroundPairReader::Batch * BackgroundPairReader::nextInline()
		{
			if (inlineError)
				std::rethrow_exception(inlineError);
			Batch * const B = handoff->takeFree();
			while (inlineDecoder < decoders.size())
			{
				try
				{
					if (fill(*decoders[inlineDecoder], *B))
						return B;
				}
				catch (...)
				{
					// the pairs before the failure first
					inlineError = std::current_exception();
					if (B->size)
						return B;
					handoff->putFree(B);
					std::rethrow_exception(inlineError);
				}
				inlineDecoder += 1;
				if (B->size)
					return B;
			}
			handoff->putFree(B);
			return nullptr;
		}

		BackgroundPairReader::Batch * BackgroundPairReader::next()
		{
			if (!onThreads)
				return nextInline();
			return handoff->takeFull();
		}

		void BackgroundPairReader::release(Batch * const batch)
		{
			batch->size = 0;
			handoff->putFree(batch);
		}

		void BackgroundPairReader::finish()
		{
			for (auto & T : threads)
				if (T.joinable())
					T.join();
		}
	}
}
