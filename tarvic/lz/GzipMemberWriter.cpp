/*
 * Compresses blocks of data into separate gzip members, each carrying its own total size in the
 * header so that a reader can find the next member without inflating. Filled blocks go through
 * handoff to a worker thread in run(), or are packed at once on the calling thread when maxqueued
 * is 0; both ways end in writeBlock. A failed write only sets failed, which finish() reports.
 * finish() has to be called to get the last, partly filled block written, as the destructor drops
 * it.
 */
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
		  failed(false), abandon(false), members(0), worker(), inlineWrites(maxqueued == 0), inlinePacked()
		{
			if (level < 0 || level > 12)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "GzipMemberWriter: unsupported compression level " << level << " (use 0 to 12)" << std::endl;
				se.finish();
				throw se;
			}
			if (rblocksize > getMaxBlockSize())
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "GzipMemberWriter: block size " << rblocksize << " is above the largest of " << getMaxBlockSize() << std::endl;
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
				if (inlineWrites)
					inlinePacked.resize(headerSize + libdeflate_deflate_compress_bound(compressor, blocksize) + trailerSize);
				else
					worker = std::thread(&GzipMemberWriter::run, this);
			}
			catch (...)
			{
				// No destructor runs after a throwing constructor, so the compressor is freed
				// here.
				libdeflate_free_compressor(compressor);
				throw;
			}
		}

		GzipMemberWriter::~GzipMemberWriter()
		{
			if (!finished)
			{
				// Set before stop(), so that the worker recycles blocks still queued instead of
				// compressing them.
				abandon = true;
				stop();
			}
			libdeflate_free_compressor(compressor);
		}

		void GzipMemberWriter::handOver()
		{
			if (inlineWrites)
			{
				current->fill = fill;
				if (!failed && !writeBlock(*current, inlinePacked))
					failed = true;
				handedover += 1;
				fill = 0;
				return;
			}
			current->fill = fill;
			// From here the block belongs to the worker, so fill is reset and another block is
			// taken.
			handoff.putFull(current);
			handedover += 1;
			fill = 0;
			current = handoff.takeFree();
		}

		namespace
		{
			void putLE(char * p, uint64_t v, unsigned int const n)
			{
				for (unsigned int i = 0; i < n; ++i, v >>= 8)
					p[i] = static_cast<char>(v & 0xff);
			}

			// one member: header with the member size field, raw deflate data, CRC-32 and
			// length; returns the member size, 0 when the compressor fails
			uint64_t packMember(libdeflate_compressor * compressor, char const * data, uint64_t const n, std::vector<char> & packed)
			{
				uint64_t const hs = GzipMemberWriter::headerSize;
				size_t const c = libdeflate_deflate_compress(compressor, data, n, packed.data() + hs, packed.size() - hs - GzipMemberWriter::trailerSize);
				if (!c)
					return 0;
				// The size covers the whole member: 100 bytes of deflate data make 20 + 100 + 8 =
				// 128, stored as 80 00 00 00.
				uint64_t const total = hs + c + GzipMemberWriter::trailerSize;
				char * const h = packed.data();
				// ID1 ID2 CM FLG(FEXTRA) MTIME(0) XFL(0) OS(unknown) XLEN(8)
				static char const fixed[12] = {'\x1f', '\x8b', 8, 4, 0, 0, 0, 0, 0, '\xff', 8, 0};
				std::memcpy(h, fixed, sizeof(fixed));
				h[12] = GzipMemberWriter::sizeFieldId0;
				h[13] = GzipMemberWriter::sizeFieldId1;
				// XLEN 8 is made up of two id bytes, this two-byte length and the four-byte value.
				putLE(h + 14, 4, 2);
				putLE(h + 16, total, 4);
				char * const t = h + hs + c;
				putLE(t, libdeflate_crc32(0, data, n), 4);
				putLE(t + 4, n, 4);
				return total;
			}
		}

		void GzipMemberWriter::run()
		{
			std::vector<char> packed;
			try
			{
				// A failed allocation is caught here because an exception leaving a thread
				// function ends the program.
				packed.resize(headerSize + libdeflate_deflate_compress_bound(compressor, blocksize) + trailerSize);
			}
			catch (...)
			{
				failed = true;
			}

			// after a failure (or when abandoned) blocks are only recycled, so the producer
			// never waits for a worker that has stopped taking them
			while (Block * B = handoff.takeFull())
			{
				if (!failed && !abandon && !writeBlock(*B, packed))
					failed = true;
				handoff.putFree(B);
			}
		}

		bool GzipMemberWriter::writeBlock(Block const & B, std::vector<char> & packed)
		{
			bool good = false;
			// A stream set to throw is treated like one that only sets its state: the block counts
			// as failed.
			try
			{
				uint64_t const n = packMember(compressor, B.data.data(), B.fill, packed);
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
			return good;
		}

		void GzipMemberWriter::stop()
		{
			// The worker leaves its loop only on a null from takeFull(), so the handoff is
			// finished before the join.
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
				if (inlineWrites)
				{
					if (fill || !handedover)
						handOver();
					handoff.putFree(current);
					current = nullptr;
					out.flush();
					return !failed && static_cast<bool>(out);
				}
				if (fill || !handedover)
				{
					// handOver() is not used here, as it would also take a fresh block that
					// nothing would fill.
					current->fill = fill;
					handoff.putFull(current);
					handedover += 1;
					fill = 0;
				}
				else
					handoff.putFree(current);
				current = nullptr;
				// After the join, failed is final and the worker no longer writes to out, so this
				// thread can flush it and read its state.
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
