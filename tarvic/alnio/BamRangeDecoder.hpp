/*
 * BamRangeDecoder: reads the records of a list of ranges from a coordinate-sorted BAM file with
 * a BAI or CSI index beside it. Records come range by range in the order given, within a range
 * in file order; a record in two ranges is delivered twice.
 *
 * BamRangeDecoder(file, ranges, putrank): reads the header, finds and reads the index, parses
 * the ranges against the header; throws for a missing index ("Unable to find index for file "),
 * a bad range or an unknown reference name; reading errors pass through.
 * deriveBamIndexName(file): the first of file.csi, file-without-.bam.csi, file.bai,
 * file-without-.bam.bai that can be opened.
 */
#ifndef TARVIC_ALNIO_BAMRANGEDECODER_HPP
#define TARVIC_ALNIO_BAMRANGEDECODER_HPP

#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/BamDecoderResetableWrapper.hpp>
#include <tarvic/alnio/BamIndex.hpp>
#include <tarvic/alnio/BamRange.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamRangeDecoder : public BamAlignmentDecoder
		{
			typedef BamRangeDecoder this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			private:
			std::unique_ptr<BamHeader> Pheader;
			BamHeader const & header;
			BamIndex::unique_ptr_type Pindex;
			BamIndex const & index;
			std::vector<BamRange::unique_ptr_type> ranges;
			uint64_t rangeidx;
			BamRange const * range;
			BamDecoderResetableWrapper wrapper;
			std::vector<BamIndex::chunk_type> chunks;
			uint64_t chunkidx;
			BamAlignmentDecoder * decoder;
			BamAlignment * algn;
			bool active;

			bool setup();

			public:
			BamRangeDecoder(std::string const & filename, std::string const & rranges, bool const rputrank = false);

			static std::string deriveBamIndexName(std::string const & filename);
			static std::unique_ptr<BamHeader> loadHeader(std::string const & filename);
			static BamIndex::unique_ptr_type loadIndex(std::string const & indexname);

			bool readAlignmentInternal(bool const delayPutRank = false) override;
			BamAlignment const & getAlignment() const override { return *algn; }
			BamAlignment & getAlignment() override { return *algn; }
			BamHeader const & getHeader() const override { return header; }
		};
	}
}
#endif
