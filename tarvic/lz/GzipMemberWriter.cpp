#include <tarvic/lz/GzipMemberWriter.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <libdeflate.h>

namespace tarvic
{
	namespace lz
	{
		GzipMemberWriter::GzipMemberWriter(std::ostream & rout, int const level, uint64_t const rblocksize, uint64_t const maxqueued)
		: out(rout), blocksize(rblocksize ? rblocksize : 1), compressor(nullptr),
		  handoff("GzipMemberWriter", blocksize, (maxqueued ? maxqueued : 1) + 1), current(nullptr), fill(0), handedover(0), finished(false),
		  failed(false), abandon(false), members(0), worker()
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
			current = handoff.takeFree();
			try
			{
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
			{
				abandon = true;
				stop();
			}
			libdeflate_free_compressor(compressor);
		}

		void GzipMemberWriter::handOver()
		{
			current->fill = fill;
			handoff.putFull(current);
			handedover += 1;
			fill = 0;
			current = handoff.takeFree();
		}

		void GzipMemberWriter::run()
		{
			std::vector<char> packed;
			try
			{
				packed.resize(libdeflate_gzip_compress_bound(compressor, blocksize));
			}
			catch (...)
			{
				failed = true;
			}

			// after a failure (or when abandoned) blocks are only recycled, so the producer
			// never waits for a worker that has stopped taking them
			while (Block * B = handoff.takeFull())
			{
				if (!failed && !abandon)
				{
					bool good = false;
					try
					{
						size_t const n = libdeflate_gzip_compress(compressor, B->data.data(), B->fill, packed.data(), packed.size());
						if (n)
						{
							out.write(packed.data(), static_cast<std::streamsize>(n));
							good = static_cast<bool>(out);
						}
					}
					catch (...)
					{
					}
					if (good)
						members += 1;
					else
						failed = true;
				}
				handoff.putFree(B);
			}
		}

		void GzipMemberWriter::stop()
		{
			handoff.finish(nullptr);
			if (worker.joinable())
				worker.join();
		}

		bool GzipMemberWriter::finish()
		{
			if (!finished)
			{
				finished = true;
				// the last block; with no data at all it makes the one empty member
				if (fill || !handedover)
				{
					current->fill = fill;
					handoff.putFull(current);
					handedover += 1;
					fill = 0;
				}
				else
					handoff.putFree(current);
				current = nullptr;
				stop();
				out.flush();
			}
			return !failed && static_cast<bool>(out);
		}

		uint64_t GzipMemberWriter::getMembers() const
		{
			return members;
		}
	}
}
