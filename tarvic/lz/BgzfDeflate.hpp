/*
 * BgzfDeflate: serial BGZF writer on the calling thread.
 *
 * Bytes are collected in a buffer of one block; each full buffer is compressed into one or two
 * blocks, written to the output stream (not owned) and passed to every registered callback
 * (not owned, called in registration order).
 *
 * write/put: append bytes, compressing each buffer as soon as it is full.
 * flush(): compresses what is buffered, writes it, returns the compressed bytes written; with
 * nothing buffered it writes nothing and returns 0.
 * addEOFBlock(): writes everything buffered, then the end-of-file block (not flushing the stream).
 * All three throw a TarvicException "failed to write compressed data to bgzf stream." when the
 * output stream fails; the callbacks of that block are not called then.
 * The destructor writes nothing and never throws: a writer destroyed without addEOFBlock()
 * (for instance while an exception unwinds) leaves no end-of-file block behind.
 */
#ifndef TARVIC_LZ_BGZFDEFLATE_HPP
#define TARVIC_LZ_BGZFDEFLATE_HPP

#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallback.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

namespace tarvic
{
	namespace lz
	{
		template<typename _stream_type = std::ostream>
		struct BgzfDeflate
		{
			typedef _stream_type stream_type;
			typedef BgzfDeflate<stream_type> this_type;

			BgzfDeflateBase base;
			stream_type & stream;
			std::vector<BgzfDeflateOutputCallback *> blockoutputcallbacks;

			BgzfDeflate(stream_type & rstream, int const level = -1, bool const fullflush = false)
			: base(level, fullflush, -1), stream(rstream)
			{
			}

			void registerBlockOutputCallback(BgzfDeflateOutputCallback * cb)
			{
				blockoutputcallbacks.push_back(cb);
			}

			void write(char const * data, unsigned int n)
			{
				uint8_t const * p = reinterpret_cast<uint8_t const *>(data);
				while (n)
				{
					uint64_t const k = std::min<uint64_t>(n, base.inbuf.pe - base.inbuf.pc);
					std::memcpy(base.inbuf.pc, p, k);
					base.inbuf.pc += k;
					p += k;
					n -= static_cast<unsigned int>(k);
					if (base.inbuf.pc == base.inbuf.pe)
						flush();
				}
			}

			void put(uint8_t const c)
			{
				*(base.inbuf.pc++) = c;
				if (base.inbuf.pc == base.inbuf.pe)
					flush();
			}

			uint64_t flush()
			{
				// Nothing buffered: write nothing. An empty block inside a file reads as the
				// end of the data to some readers.
				if (base.inbuf.pc == base.inbuf.pa)
					return 0;
				BgzfDeflateZStreamBaseFlushInfo const info = base.flush(base.flushmode);
				writeBlocks(info);
				if (!base.flushmode)
				{
					if (info.movesize)
						base.inbuf.pc = base.flushinfo.moveUncompressedRest();
					else
						base.inbuf.pc = base.inbuf.pa;
				}
				else
				{
					TARVIC_FATAL_ASSERT(!info.movesize);
				}
				return info.getCompressedSize();
			}

			void addEOFBlock()
			{
				while (base.inbuf.pc != base.inbuf.pa)
					flush();
				std::string const eof = BgzfDeflateBase::getEOFBlock();
				writeBlock(nullptr, 0, reinterpret_cast<uint8_t const *>(eof.data()), eof.size());
			}

			private:
			void writeBlocks(BgzfDeflateZStreamBaseFlushInfo const & info)
			{
				TARVIC_FATAL_ASSERT(info.blocks == 1 || info.blocks == 2);
				uint8_t const * u = base.inbuf.pa;
				uint8_t const * c = base.outbuf.outbuf.begin();
				writeBlock(u, info.block_a_u, c, info.block_a_c);
				if (info.blocks == 2)
					writeBlock(u + info.block_a_u, info.block_b_u, c + info.block_a_c, info.block_b_c);
			}

			void writeBlock(uint8_t const * u, uint64_t un, uint8_t const * c, uint64_t cn)
			{
				stream.write(reinterpret_cast<char const *>(c), cn);
				if (!stream)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "failed to write compressed data to bgzf stream." << std::endl;
					se.finish();
					throw se;
				}
				for (auto * cb : blockoutputcallbacks)
					(*cb)(u, un, c, cn);
			}
		};
	}
}
#endif
