/*
 * BgzfInflate: serial reader of a BGZF stream, one block per readAndInfo() call.
 *
 * BgzfInflate(in): reads the stream (not owned) from where it stands.
 * BgzfInflate(in, copy): also writes every compressed block, exactly as read, to copy (not owned)
 * and flushes copy whenever an empty block passes.
 * BgzfInflate(in, start, end): range mode. The stream is positioned at the block of start; bytes
 * from start up to end (exclusive) are delivered. Reading stops once the blocks consumed reach or
 * pass the block offset of end.
 *
 * readAndInfo(buffer, size) reads and inflates the next block into buffer (size >= 65536) and
 * returns its BgzfInflateInfo. After the range is finished it returns an empty result without
 * reading. Every error is a TarvicException (see BgzfInflateBase for block errors).
 */
#ifndef TARVIC_LZ_BGZFINFLATE_HPP
#define TARVIC_LZ_BGZFINFLATE_HPP

#include <tarvic/lz/BgzfInflateBase.hpp>
#include <tarvic/lz/BgzfInflateInfo.hpp>
#include <tarvic/lz/BgzfVirtualOffset.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

namespace tarvic
{
	namespace lz
	{
		template<typename _stream_type = std::istream>
		struct BgzfInflate
		{
			typedef _stream_type stream_type;
			typedef BgzfInflate<stream_type> this_type;

			BgzfInflateBase base;
			stream_type & stream;
			uint64_t gcnt;
			std::ostream * ostr;
			bool haveoffsets;
			BgzfVirtualOffset startoffset;
			BgzfVirtualOffset endoffset;
			uint64_t compressedread;
			bool terminated;

			BgzfInflate(stream_type & rstream)
			: base(), stream(rstream), gcnt(0), ostr(nullptr), haveoffsets(false), startoffset(0), endoffset(0),
			  compressedread(0), terminated(false)
			{
			}

			BgzfInflate(stream_type & rstream, std::ostream & rostr)
			: base(), stream(rstream), gcnt(0), ostr(&rostr), haveoffsets(false), startoffset(0), endoffset(0),
			  compressedread(0), terminated(false)
			{
			}

			BgzfInflate(stream_type & rstream, BgzfVirtualOffset const rstart, BgzfVirtualOffset const rend)
			: base(), stream(rstream), gcnt(0), ostr(nullptr), haveoffsets(true), startoffset(rstart), endoffset(rend),
			  compressedread(0), terminated(false)
			{
				// an end block before the start block is an empty range
				if (endoffset.getBlockOffset() < startoffset.getBlockOffset())
					terminated = true;
				stream.clear();
				stream.seekg(startoffset.getBlockOffset(), std::ios::beg);
				stream.clear();
			}

			uint64_t gcount() const { return gcnt; }

			BgzfInflateInfo readAndInfo(char * const decomp, uint64_t const n)
			{
				uint64_t const maxblock = BgzfConstants::getBgzfMaxBlockSize();
				if (n < maxblock)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BgzfInflate::decompressBlock(): provided buffer is too small: " << n << " < " << maxblock << std::endl;
					se.finish(false);
					throw se;
				}

				gcnt = 0;

				if (terminated)
					return BgzfInflateInfo(0, 0, true, 0);

				bool firstblock = false;
				bool lastblock = false;

				if (haveoffsets)
				{
					uint64_t const distance = endoffset.getBlockOffset() - startoffset.getBlockOffset();
					firstblock = (compressedread == 0);

					// past the end block (its offset is not a block boundary): the range is done
					if (compressedread > distance)
					{
						terminated = true;
						return BgzfInflateInfo(0, 0, true, 0);
					}

					lastblock = (compressedread == distance);

					// an end at sub-offset 0 takes nothing from its block, so that block is not
					// read (it may lie at the end of the file); an end below a non-zero start in
					// the same block still reaches the start-offset check below
					if (lastblock && endoffset.getSubOffset() == 0 && !(firstblock && startoffset.getSubOffset()))
					{
						terminated = true;
						return BgzfInflateInfo(0, 0, true, 0);
					}
				}

				BgzfInflateBase::BaseBlockInfo const info = base.readBlock(stream);

				if (ostr)
				{
					ostr->write(reinterpret_cast<char const *>(&base.header[0]), BgzfConstants::getBgzfHeaderSize());
					ostr->write(reinterpret_cast<char const *>(base.block.begin()), info.payloadsize + BgzfConstants::getBgzfFooterSize());

					if (!*ostr)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "BgzfInflate::readAndInfo(): failed to write compressed input to copy stream." << std::endl;
						se.finish(false);
						throw se;
					}

					if (info.uncompressedsize == 0)
					{
						ostr->flush();
						if (!*ostr)
						{
							tarvic::exception::TarvicException se;
							se.getStream() << "BgzfInflate::readAndInfo(): failed to flush copy stream." << std::endl;
							se.finish(false);
							throw se;
						}
					}
				}

				uint64_t delivered = base.decompressBlock(decomp, info);

				if (lastblock)
				{
					delivered = std::min<uint64_t>(delivered, endoffset.getSubOffset());
					terminated = true;
				}

				if (firstblock && startoffset.getSubOffset())
				{
					uint64_t const s = startoffset.getSubOffset();
					if (delivered < s)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "BgzfInflate::readAndInfo: offset in start block " << s << " given via virtual offset is larger than block size " << delivered << std::endl;
						se.finish(false);
						throw se;
					}
					std::memmove(decomp, decomp + s, delivered - s);
					delivered -= s;
				}

				compressedread += info.compressedsize;
				gcnt = delivered;

				bool const streameof = (delivered == 0) && (stream.peek() == stream_type::traits_type::eof());

				return BgzfInflateInfo(info.compressedsize, delivered, streameof, static_cast<uint32_t>(info.crc));
			}
		};
	}
}
#endif
