/*
 * BamCat: several alignment inputs read one after the other as one stream with the combined
 * header (BamCatHeader). Records are rewritten onto the combined header; with putrank they are
 * numbered over the whole stream. With streaming every input is opened at construction; without
 * it each input is opened once for its header at construction and again when its turn comes
 * (so standard input needs streaming). Errors of opening and reading inputs are passed on.
 */
#ifndef TARVIC_ALNIO_BAMCAT_HPP
#define TARVIC_ALNIO_BAMCAT_HPP

#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/alnio/BamCatHeader.hpp>

#include <memory>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamCat : public BamAlignmentDecoder
		{
			private:
			bool const streaming;
			std::vector<BamAlignmentDecoderInfo> const infos;
			std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > wrappers;
			std::unique_ptr<BamCatHeader> Pheader;
			BamCatHeader const & header;
			int64_t current;
			std::unique_ptr<BamAlignmentDecoderWrapper> currentwrapper;
			BamAlignmentDecoder * currentdecoder;
			BamAlignment * currentalgn;

			static std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > constructWrappers(std::vector<BamAlignmentDecoderInfo> const & infos, bool const streaming);
			static std::unique_ptr<BamCatHeader> constructHeader(std::vector<BamAlignmentDecoderInfo> const & infos, std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > & wrappers, bool const streaming);

			public:
			BamCat(std::vector<BamAlignmentDecoderInfo> const & rinfos, bool const putrank = false, bool const rstreaming = false);

			bool readAlignmentInternal(bool const delayPutRank = false) override;
			BamHeader const & getHeader() const override { return *header.bamheader; }
		};

		struct BamCatWrapper : public BamAlignmentDecoderWrapper
		{
			BamCat bamcat;

			BamCatWrapper(std::vector<BamAlignmentDecoderInfo> const & infos, bool const putrank = false, bool const streaming = false)
			: bamcat(infos, putrank, streaming) {}

			BamAlignmentDecoder & getDecoder() override { return bamcat; }
		};
	}
}
#endif
