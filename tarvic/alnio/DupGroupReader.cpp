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
			try
			{
				thread = std::thread([this]() { work(); });
			}
			catch (std::system_error const &)
			{
				// no thread: getNextGroup reads the decoder
			}
		}

		DupGroupReader::~DupGroupReader()
		{
			{
				std::lock_guard<std::mutex> lock(mutex);
				stop = true;
			}
			spaceCond.notify_all();
			if (thread.joinable())
				thread.join();
		}

		void DupGroupReader::fill(Block & B)
		{
			B.records.clear();
			B.ends.clear();
			B.last = false;
			B.error = nullptr;
			try
			{
				ReadEnds RE;
				while (B.records.size() < blockRecords)
				{
					if (!decoder->getNext(RE))
					{
						if (pending.size() >= minGroup)
						{
							for (auto & R : pending)
								B.records.push_back(std::move(R));
							B.ends.push_back(B.records.size());
						}
						pending.clear();
						B.last = true;
						break;
					}
					if (!pending.empty() && !same(pending.front(), RE))
					{
						if (pending.size() >= minGroup)
						{
							for (auto & R : pending)
								B.records.push_back(std::move(R));
							B.ends.push_back(B.records.size());
						}
						pending.clear();
					}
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
			while (true)
			{
				std::unique_ptr<Block> B;
				{
					std::unique_lock<std::mutex> lock(mutex);
					spaceCond.wait(lock, [this]() { return stop || ready.size() < aheadBlocks; });
					if (stop)
						return;
					if (spare.empty())
						B.reset(new Block);
					else
					{
						B = std::move(spare.back());
						spare.pop_back();
					}
				}
				fill(*B);
				bool const last = B->last;
				{
					std::lock_guard<std::mutex> lock(mutex);
					ready.push_back(std::move(B));
				}
				readyCond.notify_one();
				if (last)
					return;
			}
		}

		bool DupGroupReader::getNextGroup(std::vector<ReadEnds> & out)
		{
			while (!cur || group == cur->ends.size())
			{
				if (error)
					std::rethrow_exception(error);
				if (cur)
				{
					if (cur->last)
					{
						if (cur->error)
						{
							error = cur->error;
							continue;
						}
						return false;
					}
					std::lock_guard<std::mutex> lock(mutex);
					spare.push_back(std::move(cur));
				}
				if (thread.joinable())
				{
					{
						std::unique_lock<std::mutex> lock(mutex);
						readyCond.wait(lock, [this]() { return !ready.empty(); });
						cur = std::move(ready.front());
						ready.pop_front();
					}
					spaceCond.notify_one();
				}
				else
				{
					cur.reset(new Block);
					fill(*cur);
				}
				group = 0;
			}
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
