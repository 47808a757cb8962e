/*
 * BgzfInflateBlock: one block object of the parallel BGZF inflater (BgzfInflateParallel): holds
 * one compressed block as read from the stream and, after decompressBlock(), its uncompressed
 * data (up to 65536 bytes).
 *
 * readBlock(in) reads header, payload and footer of the next block and sets blockinfo (whole
 * compressed size, uncompressed size, stream end = no data and no further byte in the stream,
 * footer CRC); returns whether the stream continues. decompressBlock() inflates the block read
 * (checking its CRC while BgzfInflateBase::checkCrc is on) and returns the uncompressed size.
 * Neither throws: an error is kept in the block (failed(), getException()) and later calls do
 * nothing, so that the failure reaches the consumer in stream order.
 */
#ifndef TARVIC_LZ_BGZFINFLATEBLOCK_HPP
#define TARVIC_LZ_BGZFINFLATEBLOCK_HPP
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfInflateBase.hpp>
#include <tarvic/lz/BgzfInflateInfo.hpp>
#include <cstdint>
#include <istream>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateBlock
		{
			typedef std::unique_ptr<BgzfInflateBlock> unique_ptr_type;

			BgzfInflateBase inflatebase;
			tarvic::autoarray::AutoArray<char> data;
			BgzfInflateInfo blockinfo;
			tarvic::exception::TarvicException::unique_ptr_type ex;
			uint64_t const objectid;
			uint64_t blockid;

			explicit BgzfInflateBlock(uint64_t const robjectid);

			bool failed() const { return static_cast<bool>(ex); }
			tarvic::exception::TarvicException const & getException() const { return *ex; }

			bool readBlock(std::istream & in);
			uint64_t decompressBlock();

			private:
			BgzfInflateBase::BaseBlockInfo baseinfo;
			void capture(char const * where);
		};
	}
}
#endif
