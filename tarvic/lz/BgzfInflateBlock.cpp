/*
 * Runs the throwing decoder so that errors stay in the block object instead of leaving the worker.
 * readBlock must come first, because baseinfo carries the sizes and CRC that decompressBlock uses.
 */
#include <tarvic/lz/BgzfInflateBlock.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <exception>

namespace tarvic
{
	namespace lz
	{
		BgzfInflateBlock::BgzfInflateBlock(uint64_t const robjectid)
		: inflatebase(), data(BgzfConstants::getBgzfMaxBlockSize(), false), blockinfo(), ex(), objectid(robjectid), blockid(0), baseinfo()
		{
		}

		// Keeps the exception being handled (called only inside a catch block).
		void BgzfInflateBlock::capture(char const * where)
		{
			try
			{
				// Rethrowing lets both callers share one sorting by type; with no exception in
				// flight this statement would call std::terminate.
				throw;
			}
			catch (tarvic::exception::TarvicException const & t)
			{
				ex = t.uclone();
			}
			catch (std::exception const & e)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << e.what();
				se.finish(false);
				ex = se.uclone();
			}
			catch (...)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateBlock::" << where << "(): unknown exception caught" << std::endl;
				se.finish(false);
				ex = se.uclone();
			}
		}

		bool BgzfInflateBlock::readBlock(std::istream & in)
		{
			if (failed())
				return false;
			try
			{
				baseinfo = inflatebase.readBlock(in);
				// Only an empty block can be the end. If the stream stops after a block with data,
				// this stays false and the next read reports the missing end-of-file block.
				bool const streameof = baseinfo.uncompressedsize == 0 && in.peek() == std::istream::traits_type::eof();
				blockinfo = BgzfInflateInfo(baseinfo.compressedsize, baseinfo.uncompressedsize, streameof, static_cast<uint32_t>(baseinfo.crc));
				return !streameof;
			}
			catch (...)
			{
				capture("readBlock");
				return false;
			}
		}

		uint64_t BgzfInflateBlock::decompressBlock()
		{
			if (failed())
				return 0;
			try
			{
				return inflatebase.decompressBlock(data.begin(), baseinfo);
			}
			catch (...)
			{
				capture("decompressBlock");
				return 0;
			}
		}
	}
}
