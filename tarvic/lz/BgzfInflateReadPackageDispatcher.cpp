#include <tarvic/lz/BgzfInflateReadPackageDispatcher.hpp>
#include <tarvic/parallel/ParallelAssert.hpp>

void tarvic::lz::BgzfInflateReadPackageDispatcher::readBlocks(tarvic::aio::InputStreamObject::shared_ptr_type stream)
{
	for (;;)
	{
		std::shared_ptr<BgzfInflateBase> decoder = inflateBaseFreeList.getIf();
		if (!decoder)
			break;

		std::istream & in = *(stream->in);
		try
		{
			if (in.peek() == std::istream::traits_type::eof())
			{
				inflateBaseFreeList.put(decoder);
				decoder.reset();
				if (stream->eof.load())
					break;
				// an input without any block: no end-of-file block either
				BgzfInflateBase::throwMissingEndOfFileBlock();
			}

			BgzfInflateBase::BaseBlockInfo const info = decoder->readBlock(in);
			bool const last = (in.peek() == std::istream::traits_type::eof());
			if (last && info.uncompressedsize != 0)
			{
				// the input ends without the empty end-of-file block: reading on gives exactly the
				// error the serial reader reports for this
				decoder->readBlock(in);
			}
			if (last)
				stream->eof.store(true);
			uint64_t const blockid = stream->blockid++;
			BgzfInflateReadPackageResult const result(decoder, info, stream->streamid, blockid, dataFreeList.get(), last);
			decoder.reset();
			readFinished.bgzfInflateReadPackageFinished(result);
		}
		catch (...)
		{
			if (decoder)
				inflateBaseFreeList.put(decoder);
			streamFreeList.put(stream);
			throw;
		}
	}
	streamFreeList.put(stream);
}

void tarvic::lz::BgzfInflateReadPackageDispatcher::dispatch(tarvic::parallel::SimpleThreadWorkPackage * P, tarvic::parallel::SimpleThreadPoolInterfaceEnqueTermInterface &)
{
	BgzfInflateReadPackage * BP = dynamic_cast<BgzfInflateReadPackage *>(P);
	TARVIC_PARALLEL_ASSERT(BP, "BIRP");

	try
	{
		for (;;)
		{
			tarvic::aio::InputStreamObject::shared_ptr_type stream = streamFreeList.getIf();
			if (!stream)
			{
				// another dispatch is reading: ask it to go on, unless it let go meanwhile
				refillPending.store(true);
				stream = streamFreeList.getIf();
				if (!stream)
					break;
			}
			readBlocks(stream);
			if (!refillPending.exchange(false))
				break;
		}
	}
	catch (...)
	{
		packageReturn.bgzfInflateReadPackageReturn(BP);
		throw;
	}

	packageReturn.bgzfInflateReadPackageReturn(BP);
}
