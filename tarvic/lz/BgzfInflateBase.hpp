/*
 * BgzfInflateBase: decoder of one BGZF block: reads a block from a stream into its own buffer
 * and inflates it into a caller's buffer. Both the serial reader and the thread-pool reader
 * are built on it.
 *
 * readBlock(in) reads header, payload and footer of the next block and returns its sizes and CRC.
 * A stream exhausted before a block is the error "BGZF end-of-file block missing: file is
 * truncated" (throwMissingEndOfFileBlock; a BGZF stream must end with its empty end-of-file
 * block, after which callers stop reading).  A file that lacks it is refused, not read as whole.
 * decompressBlock(out, info) inflates the block last read into out (which must hold
 * info.uncompressedsize bytes) and checks its CRC-32 while checkCrc is non-zero; returns the
 * uncompressed size.
 * checkCrc: process-wide switch, on by default. Every error is a TarvicException.
 */
#ifndef TARVIC_LZ_BGZFINFLATEBASE_HPP
#define TARVIC_LZ_BGZFINFLATEBASE_HPP

#include <tarvic/lz/BgzfInflateHeaderBase.hpp>
#include <tarvic/lz/BgzfInflateZStreamBase.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <cstdint>
#include <istream>
#include <memory>
#include <utility>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateBase : public BgzfInflateHeaderBase, public BgzfInflateZStreamBase
		{
			typedef BgzfInflateBase this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			struct BaseBlockInfo
			{
				uint64_t payloadsize;
				uint64_t uncompressedsize;
				uint64_t crc;
				uint64_t compressedsize;

				BaseBlockInfo() : payloadsize(0), uncompressedsize(0), crc(0), compressedsize(0) {}
				BaseBlockInfo(uint64_t rpayloadsize, uint64_t runcompressedsize, uint64_t rcrc, uint64_t rcompressedsize)
				: payloadsize(rpayloadsize), uncompressedsize(runcompressedsize), crc(rcrc), compressedsize(rcompressedsize) {}
			};

			// process-wide CRC switch (non-zero: check); defined in the runtime library
			static int checkCrc;

			tarvic::autoarray::AutoArray<uint8_t> block;

			BgzfInflateBase();

			std::pair<uint64_t, uint64_t> readData(std::istream & in, uint64_t payloadsize);
			BaseBlockInfo readBlock(std::istream & in);
			[[noreturn]] static void throwMissingEndOfFileBlock();
			uint64_t decompressBlock(char * out, BaseBlockInfo const & info);
		};
	}
}
#endif
