/*
 * BgzfInflateStream: std::istream of the uncompressed bytes of a BGZF stream (not owned).
 *
 * BgzfInflateStream(in): the whole stream; (in, copy): also copies every compressed block read to
 * copy; (in, start, end): only the bytes between two virtual offsets (end exclusive).
 * The exception mask holds badbit: every error while reading (truncated or corrupt data, CRC
 * mismatch, missing end-of-file block) reaches the caller as the TarvicException itself.
 * End-of-file is reported at the empty last block.
 */
#ifndef TARVIC_LZ_BGZFINFLATESTREAM_HPP
#define TARVIC_LZ_BGZFINFLATESTREAM_HPP

#include <tarvic/lz/BgzfInflateWrapper.hpp>
#include <tarvic/lz/BgzfStreamWrapper.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateStream : public BgzfInflateWrapper, public BgzfStreamWrapper<BgzfInflate<std::istream> >
		{
			typedef BgzfInflateStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef BgzfStreamWrapper<BgzfInflate<std::istream> > stream_wrapper_type;

			BgzfInflateStream(std::istream & in)
			: BgzfInflateWrapper(in), stream_wrapper_type(BgzfInflateWrapper::bgzf, BgzfConstants::getBgzfMaxBlockSize(), 0)
			{
				exceptions(std::ios::badbit);
			}

			BgzfInflateStream(std::istream & in, std::ostream & copy)
			: BgzfInflateWrapper(in, copy), stream_wrapper_type(BgzfInflateWrapper::bgzf, BgzfConstants::getBgzfMaxBlockSize(), 0)
			{
				exceptions(std::ios::badbit);
			}

			BgzfInflateStream(std::istream & in, BgzfVirtualOffset const & start, BgzfVirtualOffset const & end)
			: BgzfInflateWrapper(in, start, end), stream_wrapper_type(BgzfInflateWrapper::bgzf, BgzfConstants::getBgzfMaxBlockSize(), 0)
			{
				exceptions(std::ios::badbit);
			}
		};
	}
}
#endif
