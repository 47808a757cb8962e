/*
 * BamMultiAlignmentDecoderFactory: the reader for one or several alignment inputs.
 *
 * construct(arginfo, ...) takes every "I" value in command-line order (standard input when
 * there is none); each input shares the "inputformat", "inputthreads", "reference", "range"
 * and "ranges" options. One input gives its plain reader; several (or none in the descriptor
 * form) give a concatenation (concatenate true; streaming keeps every input open) or a
 * coordinate merge. With putrank the combined reader numbers the combined stream. Errors of
 * the options, of opening inputs and of merging headers are passed on (TarvicException).
 * construct(options, ...) does the same from parsed dash options (-I given any number of
 * times, the input options of BamAlignmentDecoderInfo::getArgumentDefinitions()).
 * constructHeader(options): opens the input as construct(options, ...) does (no ranks, no copy,
 * standard input, neither mode flag), returns an independent copy of its header and closes it.
 */
#ifndef TARVIC_ALNIO_BAMMULTIALIGNMENTDECODERFACTORY_HPP
#define TARVIC_ALNIO_BAMMULTIALIGNMENTDECODERFACTORY_HPP

#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamMultiAlignmentDecoderFactory
		{
			static std::string getValidInputFormats();

			static std::unique_ptr<BamAlignmentDecoderWrapper> construct(
				tarvic::util::ArgInfo const & arginfo, bool const putrank, std::ostream * copystr, std::istream & istdin,
				bool const concatenate = false, bool const streaming = false);

			static std::unique_ptr<BamAlignmentDecoderWrapper> construct(
				tarvic::util::ArgParser const & options, bool const putrank, std::ostream * copystr, std::istream & istdin,
				bool const concatenate = false, bool const streaming = false);

			static std::shared_ptr<BamHeader> constructHeader(tarvic::util::ArgParser const & options);

			static std::unique_ptr<BamAlignmentDecoderWrapper> construct(
				std::vector<BamAlignmentDecoderInfo> const & infos, bool const putrank, std::istream & istdin,
				bool const concatenate = false, bool const streaming = false);
		};
	}
}
#endif
