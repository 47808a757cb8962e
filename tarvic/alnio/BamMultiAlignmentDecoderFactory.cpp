/*
 * Turns the input options into a list of descriptors, one per named input, and picks the reader
 * from the length of that list and the concatenate flag. The two option-based overloads build the
 * list and leave the choice to the descriptor overload. The header query takes the same path, so
 * it can fail for the same reasons as opening the data.
 */
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamCat.hpp>
#include <tarvic/alnio/BamMergeTemplate.hpp>

#include <iostream>

namespace tarvic
{
	namespace alnio
	{
		std::string BamMultiAlignmentDecoderFactory::getValidInputFormats()
		{
			return BamAlignmentDecoderFactory::getValidInputFormats();
		}

		std::unique_ptr<BamAlignmentDecoderWrapper> BamMultiAlignmentDecoderFactory::construct(
			tarvic::util::ArgInfo const & arginfo, bool const putrank, std::ostream * copystr, std::istream & istdin,
			bool const concatenate, bool const streaming)
		{
			std::vector<BamAlignmentDecoderInfo> infos;
			for (std::string const & name : arginfo.getPairValues("I"))
				infos.push_back(BamAlignmentDecoderInfo::constructInfo(arginfo, name, false, copystr, false));
			// The "-" entry makes the list length one, so the default input gets the plain reader,
			// never a merge.
			if (infos.empty())
				infos.push_back(BamAlignmentDecoderInfo::constructInfo(arginfo, "-", false, copystr, false));
			return construct(infos, putrank, istdin, concatenate, streaming);
		}

		std::unique_ptr<BamAlignmentDecoderWrapper> BamMultiAlignmentDecoderFactory::construct(
			tarvic::util::ArgParser const & options, bool const putrank, std::ostream * copystr, std::istream & istdin,
			bool const concatenate, bool const streaming)
		{
			std::vector<BamAlignmentDecoderInfo> infos;
			for (std::string const & name : options("I"))
				infos.push_back(BamAlignmentDecoderInfo::constructInfo(options, name, false, copystr, false));
			if (infos.empty())
				infos.push_back(BamAlignmentDecoderInfo::constructInfo(options, "-", false, copystr, false));
			return construct(infos, putrank, istdin, concatenate, streaming);
		}

		std::unique_ptr<BamAlignmentDecoderWrapper> BamMultiAlignmentDecoderFactory::construct(
			std::vector<BamAlignmentDecoderInfo> const & infos, bool const putrank, std::istream & istdin,
			bool const concatenate, bool const streaming)
		{
			// Tested before the mode flags, which therefore have no effect on a single input: one
			// file needs no sort-order check, while two without concatenate must both be marked as
			// coordinate sorted.
			if (infos.size() == 1)
				return BamAlignmentDecoderFactory::construct(infos[0], putrank, istdin);
			if (concatenate)
				return std::unique_ptr<BamAlignmentDecoderWrapper>(new BamCatWrapper(infos, putrank, streaming));
			// The merge constructor already reads the first record of each input, so sort-order
			// errors surface here.
			return std::unique_ptr<BamAlignmentDecoderWrapper>(new BamMergeCoordinate(infos, putrank));
		}

		std::shared_ptr<BamHeader> BamMultiAlignmentDecoderFactory::constructHeader(tarvic::util::ArgParser const & options)
		{
			std::unique_ptr<BamAlignmentDecoderWrapper> const input(construct(options, false, nullptr, std::cin, false, false));
			// The header belongs to the reader, which is destroyed on return, hence the copy.
			return input->getDecoder().getHeader().sclone();
		}
	}
}
