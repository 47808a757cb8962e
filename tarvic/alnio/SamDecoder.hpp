/*
 * SamDecoder: reads alignments from SAM text.
 *
 * SamDecoder(in, putrank) reads the given stream (not owned); SamDecoder(ownedInput, putrank)
 * takes ownership of an opened input. Both read the header lines (lines starting with '@') at
 * once; the first other line is kept for the body. readAlignmentInternal() parses the next body
 * line into the current record (SamInfo; its errors are TarvicExceptions quoting the line's text)
 * and returns false at the end of the input. Read errors are the LineBuffer's.
 */
#ifndef TARVIC_ALNIO_SAMDECODER_HPP
#define TARVIC_ALNIO_SAMDECODER_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/SamInfo.hpp>
#include <tarvic/util/LineBuffer.hpp>

#include <istream>
#include <memory>

namespace tarvic
{
	namespace alnio
	{
		struct SamDecoder : public BamAlignmentDecoder
		{
			typedef SamDecoder this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			private:
			std::unique_ptr<tarvic::aio::InputStreamInstance> PISI;
			std::istream & in;
			tarvic::util::LineBuffer lb;
			std::unique_ptr<BamHeader> Pheader;
			BamHeader const * header;
			SamInfo samdata;

			public:
			SamDecoder(std::istream & rin, bool const rputrank = false);
			SamDecoder(std::unique_ptr<tarvic::aio::InputStreamInstance> & rPISI, bool const rputrank = false);
			~SamDecoder() override {}

			static std::unique_ptr<BamHeader> readSamHeader(tarvic::util::LineBuffer & lb);

			bool readAlignmentInternal(bool const delayPutRank = false) override;
			BamHeader const & getHeader() const override { return *header; }
		};
	}
}
#endif
