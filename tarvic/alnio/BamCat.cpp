/*
 * Chains several alignment inputs into one record stream under a combined header. Construction
 * opens the inputs or just their headers, and readAlignmentInternal then drains them in list order
 * and rewrites each record through BamCatHeader. The index current names the input in use, and a
 * null currentdecoder means that the next one has to be started.
 */
#include <tarvic/alnio/BamCat.hpp>
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>

#include <iostream>

namespace tarvic
{
	namespace alnio
	{
		std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > BamCat::constructWrappers(std::vector<BamAlignmentDecoderInfo> const & infos, bool const streaming)
		{
			std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > W;
			if (streaming)
				for (BamAlignmentDecoderInfo const & info : infos)
					W.push_back(BamAlignmentDecoderFactory::construct(info, std::cin));
			return W;
		}

		std::unique_ptr<BamCatHeader> BamCat::constructHeader(std::vector<BamAlignmentDecoderInfo> const & infos, std::vector<std::unique_ptr<BamAlignmentDecoderWrapper> > & wrappers, bool const streaming)
		{
			if (!streaming)
				return std::unique_ptr<BamCatHeader>(new BamCatHeader(infos));
			tarvic::autoarray::AutoArray<BamAlignmentDecoder *> D(wrappers.size(), false);
			for (uint64_t i = 0; i < wrappers.size(); ++i)
				D[i] = &wrappers[i]->getDecoder();
			return std::unique_ptr<BamCatHeader>(new BamCatHeader(D));
		}

		// Members are initialised in declaration order, and each step reads the one before: infos,
		// wrappers, Pheader, header. Reordering the declarations would make a step use an unbuilt
		// member.
		BamCat::BamCat(std::vector<BamAlignmentDecoderInfo> const & rinfos, bool const putrank, bool const rstreaming)
		: BamAlignmentDecoder(putrank), streaming(rstreaming), infos(rinfos),
		  wrappers(constructWrappers(infos, streaming)), Pheader(constructHeader(infos, wrappers, streaming)), header(*Pheader),
		  current(-1), currentwrapper(), currentdecoder(nullptr), currentalgn(nullptr)
		{
		}

		bool BamCat::readAlignmentInternal(bool const delayPutRank)
		{
			while (true)
			{
				if (!currentdecoder)
				{
					// After the last input current stays at infos.size(), so further calls keep
					// returning false without advancing it.
					if (current >= static_cast<int64_t>(infos.size()))
						return false;
					current += 1;
					if (current == static_cast<int64_t>(infos.size()))
						return false;
					if (streaming)
						currentdecoder = &wrappers[current]->getDecoder();
					else
					{
						currentwrapper.reset();
						currentwrapper = BamAlignmentDecoderFactory::construct(infos[current], std::cin);
						currentdecoder = &currentwrapper->getDecoder();
					}
					currentalgn = &currentdecoder->getAlignment();
				}
				if (currentdecoder->readAlignment(false))
					break;
				// An exhausted input is released and the loop goes on, so empty inputs are
				// skipped. Both raw pointers refer into the released wrapper and must be cleared
				// with it.
				currentwrapper.reset();
				if (streaming)
					wrappers[current].reset();
				currentdecoder = nullptr;
				currentalgn = nullptr;
			}
			// Swapping avoids copying the record and leaves this object's previous one with the
			// input's decoder.
			alignment.swap(*currentalgn);
			if (!delayPutRank)
				putRank();
			header.updateAlignment(current, alignment);
			return true;
		}
	}
}
