/*
 * Reads the fixed-size header of a BGZF block, checks its identifying bytes and turns the stored
 * block size into the number of payload bytes that follow.
 */
#include <tarvic/lz/BgzfInflateHeaderBase.hpp>
#include <tarvic/exception/TarvicException.hpp>

namespace tarvic
{
	namespace lz
	{
		uint64_t BgzfInflateHeaderBase::readHeader(std::istream & in)
		{
			uint64_t const hs = BgzfConstants::getBgzfHeaderSize();
			in.read(reinterpret_cast<char *>(&header[0]), hs);
			uint64_t const got = in.gcount();

			if (got == 0)
				return 0;

			if (got != hs)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateHeaderBase::readHeader(): unexpected EOF while reading header" << std::endl;
				se.finish(false);
				throw se;
			}

			// Gzip magic, deflate method and the extra-field flag alone, then a 6-byte extra field
			// holding subfield "BC" of length 2. Bytes 4 to 9 are not compared.
			if (
				header[0] != 31 || header[1] != 139 || header[2] != 8 || header[3] != 4 ||
				header[10] != 6 || header[11] != 0 ||
				header[12] != 66 || header[13] != 67 ||
				header[14] != 2 || header[15] != 0
			)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateHeaderBase::readHeader(): invalid header data (unexpected bytes)" << std::endl;
				se.finish(false);
				throw se;
			}

			// The field stores the whole block size minus one, low byte first: bytes 27 and 0 give
			// 28, hence a payload of 2.
			uint64_t const blocksize = ((static_cast<uint64_t>(header[17]) << 8) | header[16]) + 1;
			uint64_t const minsize = hs + BgzfConstants::getBgzfFooterSize();

			if (blocksize < minsize)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfInflateHeaderBase::readHeader(): invalid header data (block size " << blocksize << " is smaller than header and footer)" << std::endl;
				se.finish(false);
				throw se;
			}

			return blocksize - minsize;
		}
	}
}
