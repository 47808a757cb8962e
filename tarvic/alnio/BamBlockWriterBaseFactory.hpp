/*
 * BamBlockWriterBaseFactory: builds the alignment writer a program asks for from its key=value
 * options, and owns the compression-level table and the help texts of these options.
 *
 * construct(header, arginfo, callbacks): "outputformat" (default "bam"; "sam" and "tarvicsam"
 *   give a SamEncoder), "outputthreads" (default 1; 0 asks for one per processor; more than 1 gives a
 *   BamParallelWriter), "O" (absent or "-": standard output, else the file of that name),
 *   "level" (default -1, checked by checkCompressionLevel). The block callbacks (may be null,
 *   not owned) are registered on a BAM writer and refused for any other format. Throws a
 *   TarvicException for an unknown format, callbacks with a non-BAM format, a level outside
 *   -1..9, option values that do not parse, or an output that cannot be opened; nothing is
 *   written then. The caller calls flush() on the writer before reporting success.
 * getArgumentDefinitions(): the dash output options (-O, --outputformat, --outputthreads,
 *   -r/--reference, --index, --indexfilename, --md5, --md5filename, --level, all taking a value)
 *   for a program to merge with its own; index, md5 and reference are read by the programs.
 * construct(header, options, callbacks): the same choice from parsed dash options; a value given
 *   more than once counts as absent (so -O twice writes to standard output). "level" is read as
 *   a signed 64-bit number whose low 32 bits are checked ("-1" and 4294967295 both mean -1).
 *   Parse errors of "outputthreads" and "level" are ArgParser's TarvicExceptions.
 * checkCompressionLevel(level): level when -1 <= level <= 9, else a TarvicException.
 * levelToString(level): the name of -1, 0, 1 or 9, else a TarvicException.
 * getMD5FileName(arginfo): "md5filename" when given, else "O" + ".md5" when "O" is given and not
 *   empty, else the empty text. getMD5FileName(options) and getIndexFileName(options), dash form:
 *   "md5filename" (or "indexfilename") when given exactly once, else, when "O" is given exactly
 *   once and not empty, "O" + ".md5" (or "O" without one final ".sam", ".bam" or ".cram", + ".bai"),
 *   else the empty text.
 */
#ifndef TARVIC_ALNIO_BAMBLOCKWRITERBASEFACTORY_HPP
#define TARVIC_ALNIO_BAMBLOCKWRITERBASEFACTORY_HPP

#include <tarvic/alnio/BamBlockWriterBase.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallback.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamBlockWriterBaseFactory
		{
			static std::set<std::string> getValidOutputFormatsSet();
			static std::string getValidOutputFormats();
			static std::string getDefaultOutputFormat() { return "bam"; }

			static std::set<int> getValidCompressionLevels();
			static int checkCompressionLevel(int const level);
			static std::string levelToString(int const level);
			static std::string getLevelHelpText();
			static std::string getBamOutputLevelHelpText();

			static std::unique_ptr<BamBlockWriterBase> construct(
				BamHeader const & header,
				tarvic::util::ArgInfo const & arginfo,
				std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks = nullptr);

			static std::vector<tarvic::util::ArgParser::ArgumentDefinition> getArgumentDefinitions();

			static std::string getMD5FileName(tarvic::util::ArgInfo const & arginfo);
			static std::string getMD5FileName(tarvic::util::ArgParser const & options);
			static std::string getIndexFileName(tarvic::util::ArgParser const & options);

			static std::unique_ptr<BamBlockWriterBase> construct(
				BamHeader const & header,
				tarvic::util::ArgParser const & options,
				std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks = nullptr);
		};
	}
}
#endif
