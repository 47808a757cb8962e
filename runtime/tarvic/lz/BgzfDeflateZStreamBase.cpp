/*
 * Compresses the pending bytes of an input buffer into one or two complete BGZF blocks. flush()
 * hands them to compressBlock(), which frames the payload with header and footer, or returns 0
 * when the data cannot fit; flush() then compresses two halves back to back. The libdeflate
 * compressor is working state of the object, so two threads must not use one instance at the same
 * time.
 */
#include <tarvic/lz/BgzfDeflateZStreamBase.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/lz/BgzfDeflateHeaderFunctions.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <libdeflate.h>
#include <cstdlib>
#include <cstring>

namespace tarvic
{
	namespace lz
	{
		namespace
		{
			uint64_t const hsize = BgzfDeflateHeaderFunctions::headersize;
			uint64_t const fsize = BgzfDeflateHeaderFunctions::footersize;
			uint64_t const maxblock = BgzfDeflateHeaderFunctions::maxblocksize;
			// room for deflate data inside one block
			uint64_t const maxpayload = maxblock - hsize - fsize;
			// a stored deflate block: 1 byte BFINAL/BTYPE, LEN, NLEN, then the data
			uint64_t const storedoverhead = 5;
		}

		BgzfDeflateZStreamBase::BgzfDeflateZStreamBase(int rlevel) : level(rlevel), compressor(nullptr)
		{
			if (level < -1 || level > 9)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfDeflateZStreamBase: unsupported compression level " << level << " (use -1 to 9)" << std::endl;
				se.finish();
				throw se;
			}
			// Level 0 leaves the compressor null, which makes compressBlock() store the data
			// uncompressed.
			if (level != 0)
			{
				compressor = libdeflate_alloc_compressor(level < 0 ? 6 : level);
				if (!compressor)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BgzfDeflateZStreamBase: failed to set up compressor for level " << level << std::endl;
					se.finish();
					throw se;
				}
			}
		}

		BgzfDeflateZStreamBase::~BgzfDeflateZStreamBase()
		{
			if (compressor)
				libdeflate_free_compressor(compressor);
		}

		uint64_t BgzfDeflateZStreamBase::computeDeflateBound(int rlevel)
		{
			// Stored data must fit in one block with its overhead: 65536 - 18 - 8 - 5 = 65505
			// bytes. Other levels may take a full 65536, since flush() can split.
			if (rlevel == 0)
				return maxpayload - storedoverhead;
			else
				return maxblock;
		}

		uint64_t BgzfDeflateZStreamBase::compressBlock(uint8_t const * in, uint64_t n, uint8_t * out)
		{
			uint8_t * const payload = out + hsize;
			uint64_t csize = 0;

			// An empty input gives 18 + 2 + 8 = 28 bytes, the block BGZF uses as its end-of-file
			// marker.
			if (n == 0)
			{
				// the empty deflate stream: a final fixed-Huffman block holding only end-of-block
				payload[0] = 0x03;
				payload[1] = 0x00;
				csize = 2;
			}
			else
			{
				if (compressor)
					csize = libdeflate_deflate_compress(compressor, in, n, payload, maxpayload);
				// libdeflate returns 0 when the result would exceed maxpayload, so this covers
				// both incompressible data and level 0.
				if (csize == 0)
				{
					if (n + storedoverhead > maxpayload)
						return 0;
					// A final stored block: the length, then its complement, each 16 bits and
					// little-endian. The check above keeps n within that range.
					payload[0] = 0x01;
					payload[1] = static_cast<uint8_t>(n & 0xff);
					payload[2] = static_cast<uint8_t>((n >> 8) & 0xff);
					payload[3] = static_cast<uint8_t>((~n) & 0xff);
					payload[4] = static_cast<uint8_t>(((~n) >> 8) & 0xff);
					std::memcpy(payload + storedoverhead, in, n);
					csize = n + storedoverhead;
				}
			}

			uint64_t const blocksize = hsize + csize + fsize;
			BgzfDeflateHeaderFunctions::setupHeader(out);
			BgzfDeflateHeaderFunctions::setBlockSize(out, blocksize);
			uint32_t const crc = n ? libdeflate_crc32(0, in, n) : 0;
			BgzfDeflateHeaderFunctions::setFooter(payload + csize, crc, static_cast<uint32_t>(n));
			return blocksize;
		}

		BgzfDeflateZStreamBaseFlushInfo BgzfDeflateZStreamBase::flush(BgzfDeflateInputBufferBase & in, BgzfDeflateOutputBufferBase & out, bool)
		{
			uint64_t const n = in.pc - in.pa;
			uint8_t * const obuf = out.outbuf.begin();
			TARVIC_FATAL_ASSERT(n <= maxblock);
			// The second block starts right after the first, so there must be room for two of the
			// largest size.
			TARVIC_FATAL_ASSERT(out.outbuf.size() >= 2 * maxblock);

			BgzfDeflateZStreamBaseFlushInfo info;
			info.moveto = in.pa;
			info.movefrom = in.pa;
			info.movesize = 0;

			uint64_t const single = compressBlock(in.pa, n, obuf);
			if (single)
			{
				info.blocks = 1;
				info.block_a_u = static_cast<uint32_t>(n);
				info.block_a_c = static_cast<uint32_t>(single);
			}
			else
			{
				// The first half takes the odd byte: 65535 splits into 32768 and 32767.
				uint64_t const first = (n + 1) / 2;
				uint64_t const second = n - first;
				uint64_t const ca = compressBlock(in.pa, first, obuf);
				uint64_t const cb = compressBlock(in.pa + first, second, obuf + ca);
				// halves of at most 32768 bytes always fit, stored if need be
				if (!ca || !cb)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BgzfDeflateZStreamBase::flush(): block does not fit after splitting" << std::endl;
					se.finish();
					throw se;
				}
				info.blocks = 2;
				info.block_a_u = static_cast<uint32_t>(first);
				info.block_a_c = static_cast<uint32_t>(ca);
				info.block_b_u = static_cast<uint32_t>(second);
				info.block_b_c = static_cast<uint32_t>(cb);
			}

			// The input is marked as consumed only here, so a throw above leaves in.pc unchanged.
			in.pc = in.pa;
			return info;
		}
	}
}
