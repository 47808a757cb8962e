/*
 * BamCatHeader: the combined header of several alignment inputs, and the rewrite of their
 * records onto it.
 *
 * The combined header holds the merged references, read groups and @PG chain (see
 * ChromosomeVectorMerge, ReadGroupVectorMerge, ProgramHeaderLinesMerge), an @HD line with the
 * @HD fields common to all inputs (VN 1.5 when VN differs, SO of the single input or
 * "unknown"), and every other header line of the inputs once. updateAlignment(i, record)
 * rewrites a record of input i: reference ids, the RG value (only when it names a read group
 * of input i's own header) and the PG value (throws "Unknown PG id in mapPG: " for a PG
 * value that input i's header lacks).
 *
 * BamCatHeader(readers) reads the headers of open readers (not owned); BamCatHeader(infos)
 * opens each input, takes its header and closes it again; BamCatHeader(filenames) does the same
 * for BAM files by name (serial BGZF reader, no record numbers). Errors of opening inputs and of
 * building the header are passed on.
 */
#ifndef TARVIC_ALNIO_BAMCATHEADER_HPP
#define TARVIC_ALNIO_BAMCATHEADER_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamAuxFilterVector.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/ChromosomeVectorMerge.hpp>
#include <tarvic/alnio/ProgramHeaderLinesMerge.hpp>
#include <tarvic/alnio/ReadGroupVectorMerge.hpp>
#include <tarvic/autoarray/AutoArray.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamCatHeader
		{
			typedef BamCatHeader this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			BamAuxFilterVector rgfilter;
			BamAuxFilterVector pgfilter;
			std::unique_ptr<ChromosomeVectorMerge> chromosomesmerge;
			std::unique_ptr<ReadGroupVectorMerge> readgroupsmerge;
			std::unique_ptr<ProgramHeaderLinesMerge> programsmerge;
			std::vector<std::unique_ptr<BamHeader> > inputbamheaders;
			std::unique_ptr<BamHeader> bamheader;
			bool issorted;

			// order policy of the coordinate merge
			struct IsCoordinateSorted
			{
				static bool issorted(BamCatHeader const & header) { return header.issorted; }
				static bool istopological(BamCatHeader const & header) { return header.chromosomesmerge->topological; }
				static char const * getSortOrder() { return "coordinate"; }
			};

			explicit BamCatHeader(tarvic::autoarray::AutoArray<BamAlignmentDecoder *> & decoders);
			explicit BamCatHeader(std::vector<BamAlignmentDecoderInfo> const & infos);
			explicit BamCatHeader(std::vector<std::string> const & filenames);

			template<typename iterator>
			void init(iterator decoders, uint64_t const n)
			{
				inputbamheaders.clear();
				for (uint64_t i = 0; i < n; ++i, ++decoders)
					inputbamheaders.push_back((*decoders)->getHeader().uclone());
				init();
			}

			void updateAlignment(uint64_t const input, BamAlignment & algn) const;

			private:
			BamCatHeader();
			void init();
		};
	}
}
#endif
