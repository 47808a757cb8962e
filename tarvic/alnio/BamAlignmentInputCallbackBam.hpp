/*
 * BamAlignmentInputCallbackBam<position_callback_type>: an input callback of the collating
 * decoder that copies every input record into a BAM file (BamWriter, header written at once).
 *
 * For each record: count it, call updatePosition, write it. flush() completes the file (the
 * remaining data and the end-of-file block) and throws a TarvicException when that fails; call it
 * once all records were seen. Without a successful flush() the file stays visibly incomplete.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTINPUTCALLBACKBAM_HPP
#define TARVIC_ALNIO_BAMALIGNMENTINPUTCALLBACKBAM_HPP

#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/CollatingBamDecoderAlignmentInputCallback.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		template<typename position_callback_type>
		struct BamAlignmentInputCallbackBam : public CollatingBamDecoderAlignmentInputCallback, public position_callback_type
		{
			typedef BamAlignmentInputCallbackBam<position_callback_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			uint64_t count;
			BamWriter::unique_ptr_type writer;

			BamAlignmentInputCallbackBam(std::string const & filename, BamHeader const & header, int const level = -1)
			: position_callback_type(header), count(0), writer(new BamWriter(filename, header, level))
			{
			}

			void operator()(BamAlignment const & A) override
			{
				count += 1;
				position_callback_type::updatePosition(A);
				writer->writeAlignment(A);
			}

			void flush()
			{
				writer->flush();
			}

			uint64_t getCount() const { return count; }
		};
	}
}
#endif
