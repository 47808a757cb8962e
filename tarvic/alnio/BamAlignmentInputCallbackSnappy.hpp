/*
 * BamAlignmentInputCallbackSnappy<position_callback_type>: an input callback of the collating
 * decoder that copies every input record into a snappy record file (SnappyFileOutputStream,
 * buffer 65536; no header). Each record is its 4-byte little-endian length and its bytes;
 * BamAlignmentSnappyInput reads such a file.
 *
 * flush() writes the pending block and flushes the file, throwing a TarvicException on failure.
 * The destructor writes what is pending without throwing.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTINPUTCALLBACKSNAPPY_HPP
#define TARVIC_ALNIO_BAMALIGNMENTINPUTCALLBACKSNAPPY_HPP

#include <tarvic/alnio/CollatingBamDecoderAlignmentInputCallback.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/lz/SnappyFileOutputStream.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		template<typename position_callback_type>
		struct BamAlignmentInputCallbackSnappy : public CollatingBamDecoderAlignmentInputCallback, public position_callback_type
		{
			typedef BamAlignmentInputCallbackSnappy<position_callback_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			uint64_t count;
			tarvic::lz::SnappyFileOutputStream::unique_ptr_type out;

			BamAlignmentInputCallbackSnappy(std::string const & filename, BamHeader const & header)
			: position_callback_type(header), count(0), out(new tarvic::lz::SnappyFileOutputStream(filename, 64 * 1024))
			{
			}

			~BamAlignmentInputCallbackSnappy() override
			{
				try
				{
					out->flush();
				}
				catch (...)
				{
				}
			}

			void operator()(BamAlignment const & A) override
			{
				count += 1;
				position_callback_type::updatePosition(A);
				A.serialise(*out);
			}

			void flush()
			{
				out->flush();
			}

			uint64_t getCount() const { return count; }
		};
	}
}
#endif
