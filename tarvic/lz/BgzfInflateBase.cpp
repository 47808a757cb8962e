/*
 * Reads one BGZF block into a member buffer and inflates it from there. readBlock gets the payload
 * size from readHeader, lets readData fetch payload and footer, and returns the sizes and CRC that
 * decompressBlock needs later. The compressed bytes stay in the object, so a block must be
 * inflated before the same object reads the next one. Broken input ends in a TarvicException.
 */
#include <tarvic/lz/BgzfInflateBase.hpp>
#include <tarvic/exception/TarvicException.hpp>

namespace tarvic
{
	namespace lz
	{
		BgzfInflateBase::BgzfInflateBase() : block(BgzfConstants::getBgzfMaxBlockSize(), false)
		{
		}

		std::pair<uint64_t, uint64_t> BgzfInflateBase::readData(std::istream & in, uint64_t payloadsize)
		{
			uint64_t const want = payloadsize + BgzfConstants::getBgzfFooterSize();
			// the header limits the block to 65536 bytes, so payload and footer always fit
			in.read(reinterpret_cast<char *>(block.begin()), want);
			uint64_t const got = in.gcount();

			if (got != want)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateBase::readData(): unexpected eof. Tried to read " << want << " bytes but got " << got << std::endl;
				se.finish(false);
				throw se;
			}

			// The footer follows the payload directly: four bytes of CRC-32, then four of
			// uncompressed length, both least significant byte first. Length bytes 16, 39, 0, 0
			// give 16 + 39 * 256 = 10000.
			uint8_t const * f = block.begin() + payloadsize;
			uint64_t const crc =
				(static_cast<uint64_t>(f[0]) << 0) | (static_cast<uint64_t>(f[1]) << 8) |
				(static_cast<uint64_t>(f[2]) << 16) | (static_cast<uint64_t>(f[3]) << 24);
			uint64_t const isize =
				(static_cast<uint64_t>(f[4]) << 0) | (static_cast<uint64_t>(f[5]) << 8) |
				(static_cast<uint64_t>(f[6]) << 16) | (static_cast<uint64_t>(f[7]) << 24);

			// Output buffers such as the one in BgzfInflateBlock hold exactly the maximum block
			// size, so a larger length must be refused before anything is inflated.
			if (isize > BgzfConstants::getBgzfMaxBlockSize())
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateBase::readData(): uncompressed size is too large: " << isize << " > " << BgzfConstants::getBgzfMaxBlockSize() << std::endl;
				se.finish(false);
				throw se;
			}

			return std::pair<uint64_t, uint64_t>(isize, crc);
		}

		void BgzfInflateBase::throwMissingEndOfFileBlock()
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "BGZF end-of-file block missing: file is truncated" << std::endl;
			se.finish(false);
			throw se;
		}

		BgzfInflateBase::BaseBlockInfo BgzfInflateBase::readBlock(std::istream & in)
		{
			// A result of 0 can mean an exhausted stream or a block without payload. Only gcount()
			// tells them apart, and it must be tested before readData reads again and replaces it.
			uint64_t const payloadsize = readHeader(in);
			// the stream ended between blocks: a BGZF stream ends with its end-of-file block, after
			// which callers stop reading, so the file was cut after a complete block
			if (payloadsize == 0 && in.gcount() == 0)
				throwMissingEndOfFileBlock();
			std::pair<uint64_t, uint64_t> const P = readData(in, payloadsize);

			if (payloadsize == 0 && P.first != 0)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateBase::readBlock: broken BGZF file (block payloadsize is zero but uncompressed data length is not)" << std::endl;
				se.finish(false);
				throw se;
			}

			return BaseBlockInfo(payloadsize, P.first, P.second,
				payloadsize + BgzfConstants::getBgzfHeaderSize() + BgzfConstants::getBgzfFooterSize());
		}

		uint64_t BgzfInflateBase::decompressBlock(char * out, BaseBlockInfo const & info)
		{
			zdecompress(block.begin(), info.payloadsize, out, info.uncompressedsize);

			if (checkCrc)
			{
				uint32_t const crc = computeCrc(reinterpret_cast<uint8_t const *>(out), info.uncompressedsize);
				if (crc != info.crc)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BgzfInflateBase::decompressBlock: broken BGZF file (CRC mismatch)" << std::endl;
					se.finish(false);
					throw se;
				}
			}

			return info.uncompressedsize;
		}
	}
}
