#include <tarvic/lz/GzipMemberWriter.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <libdeflate.h>

namespace tarvic
{
	namespace lz
	{
		GzipMemberWriter::GzipMemberWriter(std::ostream & rout, int const level, uint64_t const rblocksize, uint64_t const rmaxqueued)
		: out(rout), blocksize(rblocksize ? rblocksize : 1), maxqueued(rmaxqueued ? rmaxqueued : 1), compressor(nullptr),
		  current(blocksize), fill(0), handedover(0), finished(false),
		  lock(), havework(), haveroom(), ring(maxqueued), head(0), queued(0), spare(), ending(false), abandon(false), failed(false), members(0), worker()
		{
			if (level < 0 || level > 12)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "GzipMemberWriter: unsupported compression level " << level << " (use 0 to 12)" << std::endl;
				se.finish();
				throw se;
			}
			compressor = libdeflate_alloc_compressor(level);
			if (!compressor)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "GzipMemberWriter: failed to set up compressor for level " << level << std::endl;
				se.finish();
				throw se;
			}
			try
			{
				// every buffer there is fits, so returning one never allocates in the worker
				spare.reserve(maxqueued + 2);
				worker = std::thread(&GzipMemberWriter::run, this);
			}
			catch (...)
			{
				libdeflate_free_compressor(compressor);
				throw;
			}
		}

		GzipMemberWriter::~GzipMemberWriter()
		{
			if (!finished)
				stop(true);
			libdeflate_free_compressor(compressor);
		}

		void GzipMemberWriter::queueCurrent()
		{
			{
				std::unique_lock<std::mutex> L(lock);
				haveroom.wait(L, [this] { return queued < maxqueued; });
				Block & B = ring[(head + queued) % maxqueued];
				B.data = std::move(current);
				B.fill = fill;
				queued += 1;
			}
			havework.notify_one();
			handedover += 1;
			fill = 0;
		}

		void GzipMemberWriter::handOver()
		{
			// get the next buffer first, so that a failed allocation leaves the current block as it is
			std::vector<char> next;
			{
				std::lock_guard<std::mutex> L(lock);
				if (!spare.empty())
				{
					next = std::move(spare.back());
					spare.pop_back();
				}
			}
			if (next.size() != blocksize)
				next.resize(blocksize);
			queueCurrent();
			current = std::move(next);
		}

		void GzipMemberWriter::run()
		{
			std::vector<char> packed;
			bool ok = true;
			try
			{
				packed.resize(libdeflate_gzip_compress_bound(compressor, blocksize));
			}
			catch (...)
			{
				ok = false;
			}
			if (!ok)
			{
				std::lock_guard<std::mutex> L(lock);
				failed = true;
			}

			for (;;)
			{
				Block B;
				bool skip;
				{
					std::unique_lock<std::mutex> L(lock);
					havework.wait(L, [this] { return queued || ending; });
					if (!queued)
						return;
					B = std::move(ring[head]);
					head = (head + 1) % maxqueued;
					queued -= 1;
					skip = failed || abandon;
				}
				haveroom.notify_one();

				bool good = true;
				if (!skip)
				{
					try
					{
						size_t const n = libdeflate_gzip_compress(compressor, B.data.data(), B.fill, packed.data(), packed.size());
						if (!n)
							good = false;
						else
						{
							out.write(packed.data(), static_cast<std::streamsize>(n));
							good = static_cast<bool>(out);
						}
					}
					catch (...)
					{
						good = false;
					}
				}

				std::lock_guard<std::mutex> L(lock);
				if (!good)
					failed = true;
				else if (!skip)
					members += 1;
				spare.push_back(std::move(B.data));
			}
		}

		void GzipMemberWriter::stop(bool const drop)
		{
			{
				std::lock_guard<std::mutex> L(lock);
				ending = true;
				if (drop)
					abandon = true;
			}
			havework.notify_all();
			if (worker.joinable())
				worker.join();
		}

		bool GzipMemberWriter::finish()
		{
			if (finished)
			{
				std::lock_guard<std::mutex> L(lock);
				return !failed && static_cast<bool>(out);
			}
			finished = true;
			// the last block; with no data at all it makes the one empty member
			if (fill || !handedover)
				queueCurrent();
			stop(false);
			out.flush();
			return !failed && static_cast<bool>(out);
		}

		uint64_t GzipMemberWriter::getMembers() const
		{
			std::lock_guard<std::mutex> L(lock);
			return members;
		}
	}
}
