/*
 * BamNumExtractor: writes the records with numbers from .. to-1 (0-based) of a BAM file as a
 * complete BAM file, using the numerical index (built or refreshed beside the BAM file as
 * name + ".numindex", step 1024). Only the partial first and last blocks of the range are
 * inflated and deflated again; the whole blocks between them are copied byte for byte.
 *
 * BamNumExtractor(bamname): refreshes and opens the index and keeps the BAM header.
 * extract(out, level, from, to): to is clamped to the record count; from >= to writes the header
 * alone. The output is the header blocks, the range, then the end-of-file block; the stream is
 * flushed. Errors (TarvicException): the inflater's, index and file that disagree, a failing
 * output stream.
 */
#ifndef TARVIC_ALNIO_BAMNUMEXTRACTOR_HPP
#define TARVIC_ALNIO_BAMNUMEXTRACTOR_HPP
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamNumericalIndexDecoder.hpp>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamNumExtractor
		{
			explicit BamNumExtractor(std::string const & bamname);

			uint64_t getAlignmentCount() const { return index->getAlignmentCount(); }
			BamHeader const & getHeader() const { return *header; }

			void extract(std::string const & outname, int const level, uint64_t const from, uint64_t const to);
			void extract(std::ostream & out, int const level, uint64_t const from, uint64_t const to);

			static std::unique_ptr<BamNumericalIndexDecoder> openIndex(std::string const & bamname);

			private:
			std::string const bamname;
			std::unique_ptr<BamNumericalIndexDecoder> index;
			std::unique_ptr<BamHeader> header;
		};
	}
}
#endif
