/*
 * Reads a sequence of snappy blocks, each made of its uncompressed length, its compressed length
 * and the compressed bytes. read() and getRefill() serve bytes from the decompressed block between
 * pc and pe and call fillBuffer() when it is used up. fillBuffer() checks both lengths before it
 * allocates or decompresses, and advances readpos only after a block has decoded completely. If
 * setpos is set it seeks to readpos before each block, otherwise it reads on from the stream's
 * current position.
 */
#include <tarvic/lz/SnappyInputStream.hpp>
#include <tarvic/lz/SnappyCompress.hpp>
#include <tarvic/aio/IStreamWrapper.hpp>
#include <tarvic/aio/IstreamSource.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace tarvic
{
	namespace lz
	{
		SnappyInputStream::SnappyInputStream(std::istream & rin, uint64_t const rreadpos, bool const rsetpos, uint64_t const rendpos)
		: in(&rin), readpos(rreadpos), setpos(rsetpos), endpos(rendpos), B(), pa(nullptr), pc(nullptr), pe(nullptr), gcnt(0),
		  eofthrow(false), fileend(-1)
		{
		}

		// Returns -1 when the stream cannot tell its position or its end. fileend caches the end:
		// -1 means not yet looked up, -2 that the lookup failed and is not repeated.
		int64_t SnappyInputStream::bytesLeftInFile()
		{
			std::istream::pos_type const here = in->tellg();
			if (here == std::istream::pos_type(-1))
				return -1;
			if (fileend == -1)
			{
				fileend = -2;
				if (in->seekg(0, std::ios::end))
				{
					std::istream::pos_type const e = in->tellg();
					if (e != std::istream::pos_type(-1))
						fileend = static_cast<int64_t>(e);
				}
				// seekg does nothing while failbit is set, so the state is cleared before going
				// back to where the compressed data starts.
				in->clear();
				in->seekg(here);
			}
			if (fileend < 0)
				return -1;
			return std::max<int64_t>(0, fileend - static_cast<int64_t>(here));
		}

		bool SnappyInputStream::fillBuffer()
		{
			while (true)
			{
				if (setpos)
				{
					in->clear();
					in->seekg(readpos, std::ios::beg);
					in->clear();
				}

				// The limit is tested only at the start of a block, so a block that begins before
				// endpos is read whole even if it reaches beyond.
				if (readpos >= endpos || in->peek() == std::istream::traits_type::eof())
					return false;

				uint64_t const u = tarvic::util::NumberSerialisation::deserialiseNumber(*in);
				uint64_t const c = tarvic::util::NumberSerialisation::deserialiseNumber(*in);

				auto fail = [u, c](std::string const & reason) {
					tarvic::exception::TarvicException se;
					se.getStream() << "Failed to decompress snappy compressed data, comp=" << c << ", uncomp=" << u << ":" << std::endl
						<< reason << std::endl;
					se.finish();
					throw se;
				};

				// snappy writes at most 64 bytes per 3 compressed bytes (plus the length header),
				// so larger claims are corrupt; checked before anything is allocated
				if (c == 0 || u > c / 3 * 64 + 64)
				{
					std::ostringstream ostr;
					ostr << "uncompressed length " << u << " is impossible for " << c << " compressed bytes";
					fail(ostr.str());
				}
				int64_t left = bytesLeftInFile();
				if (left >= 0 && c > static_cast<uint64_t>(left))
				{
					// the file may have grown since its end was noted
					fileend = -1;
					left = bytesLeftInFile();
				}
				if (left >= 0 && c > static_cast<uint64_t>(left))
				{
					std::ostringstream ostr;
					ostr << "block is truncated: " << c << " compressed bytes announced but " << left << " left in the file";
					fail(ostr.str());
				}

				try
				{
					tarvic::aio::IStreamWrapper wrapper(*in);
					tarvic::aio::IstreamSource<tarvic::aio::IStreamWrapper> source(wrapper, c);

					size_t avail = 0;
					char const * head = source.Peek(&avail);
					uint64_t announced = 0;
					// The snappy data starts with its own uncompressed length. It must equal u,
					// because B is sized from u.
					if (!SnappyCompress::getUncompressedLength(head, avail, announced) || announced != u)
						throw std::runtime_error("uncompressed length in the block differs from the one in the snappy data");

					if (B.size() < u)
					{
						// The buffer only grows and is reused for smaller blocks. Releasing it
						// first avoids holding the old and the new one together.
						B.release();
						B = tarvic::autoarray::AutoArray<char>(u, false);
					}
					SnappyCompress::uncompress(&source, B.begin());
					if (source.Available())
						throw std::runtime_error("snappy data ends before the block");
				}
				catch (std::exception const & ex)
				{
					fail(ex.what());
				}

				pa = B.begin();
				pc = pa;
				pe = pa + u;
				// The two lengths take 8 bytes each, so a block with c = 100 moves readpos by 116,
				// to the next block's first length.
				readpos += 16 + c;

				// A block without data is skipped by going round again; returning true for it
				// would leave the callers with no byte to deliver.
				if (u)
					return true;
			}
		}

		int SnappyInputStream::getRefill()
		{
			if (pc == pe && !fillBuffer())
			{
				gcnt = 0;
				if (eofthrow)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "EOF in SnappyInputStream::get()" << std::endl;
					se.finish();
					throw se;
				}
				return -1;
			}
			gcnt = 1;
			// The cast keeps byte 0xff at 255, distinct from the -1 that means the end.
			return static_cast<uint8_t>(*(pc++));
		}

		uint64_t SnappyInputStream::read(char * p, uint64_t n)
		{
			uint64_t got = 0;
			while (got < n)
			{
				// The end of the data just gives a shorter count here; eofthrow has no effect on
				// this method.
				if (pc == pe && !fillBuffer())
					break;
				uint64_t const k = std::min<uint64_t>(n - got, pe - pc);
				std::memcpy(p + got, pc, k);
				pc += k;
				got += k;
			}
			gcnt = got;
			return got;
		}
	}
}
