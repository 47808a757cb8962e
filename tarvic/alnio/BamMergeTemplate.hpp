/*
 * BamMergeTemplate: several sorted alignment inputs merged into one sorted stream with the
 * combined header (BamCatHeader), for a heap order and a sort-order policy. The only use is
 * BamMergeCoordinate (coordinate order). All inputs stay open; one record per input is held.
 * Records of equal key come input by input, each input in its own order. The constructor
 * throws when an input is not marked as sorted in that order or when the reference orders of
 * the inputs cannot be reconciled. It is its own wrapper: getDecoder() returns itself.
 */
#ifndef TARVIC_ALNIO_BAMMERGETEMPLATE_HPP
#define TARVIC_ALNIO_BAMMERGETEMPLATE_HPP

#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/alnio/BamCatHeader.hpp>
#include <tarvic/alnio/BamMergeCoordinateHeapComparator.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <iostream>
#include <memory>
#include <queue>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		template<typename heap_comparator_type, typename sort_check_type>
		struct BamMergeTemplate : public BamAlignmentDecoder, public BamAlignmentDecoderWrapper
		{
			private:
			std::vector<BamAlignmentDecoderInfo> const infos;
			std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > wrappers;
			tarvic::autoarray::AutoArray<BamAlignmentDecoder *> decoders;
			std::vector<BamAlignment *> algns;
			BamCatHeader header;
			heap_comparator_type comparator;
			std::priority_queue<uint64_t, std::vector<uint64_t>, heap_comparator_type> queue;

			static std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > constructWrappers(std::vector<BamAlignmentDecoderInfo> const & infos)
			{
				std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > W;
				for (BamAlignmentDecoderInfo const & info : infos)
					W.push_back(BamAlignmentDecoderFactory::construct(info, std::cin));
				return W;
			}

			static tarvic::autoarray::AutoArray<BamAlignmentDecoder *> constructDecoderArray(std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > & W)
			{
				tarvic::autoarray::AutoArray<BamAlignmentDecoder *> D(W.size(), false);
				for (uint64_t i = 0; i < W.size(); ++i)
					D[i] = &W[i]->getDecoder();
				return D;
			}

			static std::vector<BamAlignment *> constructAlgnsArray(tarvic::autoarray::AutoArray<BamAlignmentDecoder *> & D)
			{
				std::vector<BamAlignment *> A;
				for (uint64_t i = 0; i < D.size(); ++i)
					A.push_back(&D[i]->getAlignment());
				return A;
			}

			[[noreturn]] static void fail(char const * msg)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << msg << std::endl;
				se.finish();
				throw se;
			}

			void tryLoad(uint64_t const i)
			{
				if (decoders[i]->readAlignment(false))
				{
					header.updateAlignment(i, *algns[i]);
					queue.push(i);
				}
			}

			public:
			BamMergeTemplate(std::vector<BamAlignmentDecoderInfo> const & rinfos, bool const putrank = false)
			: BamAlignmentDecoder(putrank), infos(rinfos), wrappers(constructWrappers(infos)), decoders(constructDecoderArray(wrappers)),
			  algns(constructAlgnsArray(decoders)), header(decoders), comparator(algns), queue(comparator)
			{
				if (!sort_check_type::issorted(header))
					fail("BamMergeTemplate::BamMergeTemplate(): cannot merge, not all files are marked as sorted in the required order.");
				if (!sort_check_type::istopological(header))
					fail("BamMergeTemplate::BamMergeTemplate(): cannot merge, order of reference sequences is inconsistent between files (no topological sorting of order graph possible).");
				header.bamheader->changeSortOrder(sort_check_type::getSortOrder());
				for (uint64_t i = 0; i < decoders.size(); ++i)
					tryLoad(i);
			}

			bool readAlignmentInternal(bool const delayPutRank = false) override
			{
				if (queue.empty())
					return false;
				uint64_t const i = queue.top();
				queue.pop();
				alignment.swap(*algns[i]);
				if (!delayPutRank)
					putRank();
				tryLoad(i);
				return true;
			}

			BamHeader const & getHeader() const override { return *header.bamheader; }
			BamAlignmentDecoder & getDecoder() override { return *this; }
		};

		typedef BamMergeTemplate<BamMergeCoordinateHeapComparator, BamCatHeader::IsCoordinateSorted> BamMergeCoordinate;
	}
}
#endif
