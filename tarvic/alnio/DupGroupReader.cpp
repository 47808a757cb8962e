/*
 * Cuts a stream of sorted records into groups and passes them on in blocks. fill() builds a block,
 * called by work() on the reader thread or by nextBlock() on the caller's, and getNextGroup()
 * walks through the finished block. With a thread, blocks circulate through the hand-off and
 * belong to one side at a time.
 */
#include <tarvic/alnio/DupGroupReader.hpp>

#include <system_error>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		DupGroupReader::DupGroupReader(SortedFragDecoder::unique_ptr_type rdecoder, same_function_type const rsame, uint64_t const rminGroup, bool const onThread)
		: decoder(std::move(rdecoder)), same(rsame), minGroup(rminGroup)
		{
			if (!onThread)
				return;
			// the block being filled, those waiting and the one being handed out
			handoff.reset(new tarvic::parallel::BatchHandOff<Block>("DupGroupReader", blockRecords, aheadBlocks + 2));
			try
			{
				thread = std::thread([this]() { work(); });
			}
			catch (std::system_error const &)
			{
				// no thread: getNextGroup reads the decoder
				handoff.reset();
			}
		}

		DupGroupReader::~DupGroupReader()
		{
			// Stopping comes before join(), as the reader may be waiting for a free block and
			// would never end.
			if (handoff)
				handoff->stop();
			if (thread.joinable())
				thread.join();
		}

		void DupGroupReader::fill(Block & B)
		{
			B.records.clear();
			B.ends.clear();
			B.last = false;
			B.error = nullptr;
			// the pending group goes to the block when it is complete and large enough
			auto const flushPending = [this, &B]() {
				if (pending.size() >= minGroup)
				{
					for (auto & R : pending)
						B.records.push_back(std::move(R));
					B.ends.push_back(B.records.size());
				}
				pending.clear();
			};
			try
			{
				ReadEnds RE;
				// Only flushed groups count here, so a block takes whole groups and can pass the
				// limit: 4095 records and a group of 10 make 4105. The group begun last stays in
				// pending for the next call.
				while (B.records.size() < blockRecords)
				{
					if (!decoder->getNext(RE))
					{
						flushPending();
						B.last = true;
						break;
					}
					if (!pending.empty() && !same(pending.front(), RE))
						flushPending();
					pending.push_back(std::move(RE));
				}
			}
			catch (...)
			{
				B.error = std::current_exception();
				B.last = true;
			}
			if (B.last)
				decoder.reset();
		}

		void DupGroupReader::work()
		{
			std::exception_ptr failure;
			try
			{
				while (Block * const B = handoff->takeFree())
				{
					fill(*B);
					// last and error are taken out before putFull() gives the block away; the
					// error travels through finish() instead.
					bool const last = B->last;
					failure = B->error;
					B->error = nullptr;
					handoff->putFull(B);
					if (last)
						break;
				}
			}
			catch (...)
			{
				failure = std::current_exception();
			}
			handoff->finish(failure);
		}

		DupGroupReader::Block * DupGroupReader::nextBlock()
		{
			if (handoff)
			{
				if (cur)
					handoff->putFree(cur);
				// Cleared first, so that cur does not point to a returned block when takeFull()
				// throws.
				cur = nullptr;
				cur = handoff->takeFull();
				return cur;
			}
			if (ended)
				return nullptr;
			if (!own)
				own.reset(new Block(blockRecords));
			fill(*own);
			ended = own->last;
			if (own->error)
			{
				std::exception_ptr const e = own->error;
				own->error = nullptr;
				// the groups complete before the error first
				if (!own->ends.empty())
				{
					error = e;
					return cur = own.get();
				}
				std::rethrow_exception(e);
			}
			return cur = own.get();
		}

		bool DupGroupReader::getNextGroup(std::vector<ReadEnds> & out)
		{
			// A loop, since a block can hold no group: with minGroup 2 and only single records,
			// ends stays empty.
			while (!cur || group == cur->ends.size())
			{
				if (error)
					std::rethrow_exception(error);
				try
				{
					if (!nextBlock())
						return false;
				}
				catch (...)
				{
					error = std::current_exception();
					throw;
				}
				group = 0;
			}
			// The ends are exclusive: with 3 and 5, group 1 is records 3 and 4.
			uint64_t const a = group ? cur->ends[group - 1] : 0;
			uint64_t const e = cur->ends[group];
			out.clear();
			for (uint64_t i = a; i < e; ++i)
				out.push_back(std::move(cur->records[i]));
			group += 1;
			return true;
		}
	}
}
