/*
 * BamAlignmentDecoderInfo: the description of one alignment input for the decoder factory:
 * file name ("" or "-" for standard input), format ("bam", "sam", "tarvicsam"), thread count,
 * reference (carried only), rank tagging, copy stream (may be null, not owned), range string and
 * the CRAM-index flag (carried only). constructInfo() fills it from key=value options:
 * "inputformat" and "inputthreads" parsed (their parse errors are ArgInfo's TarvicExceptions),
 * "reference", "range" and "ranges" raw; a non-empty "ranges" wins over "range".
 *
 * The dash-option form: getArgumentDefinitions() lists the input options (-I, --inputformat,
 * --inputthreads, -r/--reference, --range, --ranges, --putrank, --loadCramIndex, all taking a
 * value) for a program to merge with its own before parsing; constructInfo(ArgParser, ...) reads
 * the same keys with the same defaults (a value given more than once counts as absent).
 * "inputthreads" must parse as an unsigned number (else ArgParser's TarvicException); 0 asks for
 * one thread per processor, as in the key=value form, except with a range: the range reader
 * is serial, so there 0 gives 1 (in both forms).
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTDECODERINFO_HPP
#define TARVIC_ALNIO_BAMALIGNMENTDECODERINFO_HPP

#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentDecoderInfo
		{
			std::string inputfilename;
			std::string inputformat;
			uint64_t inputthreads;
			std::string reference;
			bool putrank;
			std::ostream * copystream;
			std::string range;
			bool loadCramIndex;

			static std::string getDefaultInputFormat() { return "bam"; }
			static uint64_t getDefaultThreads() { return 1; }
			static std::string getDefaultReference() { return std::string(); }
			static std::string getDefaultRange() { return std::string(); }

			BamAlignmentDecoderInfo(
				std::string const & rinputfilename = std::string("-"),
				std::string const & rinputformat = getDefaultInputFormat(),
				uint64_t const rinputthreads = getDefaultThreads(),
				std::string const & rreference = getDefaultReference(),
				bool const rputrank = false,
				std::ostream * rcopystream = nullptr,
				std::string const & rrange = getDefaultRange(),
				bool const rloadCramIndex = false)
			: inputfilename(rinputfilename), inputformat(rinputformat), inputthreads(rinputthreads), reference(rreference),
			  putrank(rputrank), copystream(rcopystream), range(rrange), loadCramIndex(rloadCramIndex) {}
			BamAlignmentDecoderInfo(BamAlignmentDecoderInfo const & o) = default;
			BamAlignmentDecoderInfo & operator=(BamAlignmentDecoderInfo const & o) = default;

			static BamAlignmentDecoderInfo constructInfo(
				tarvic::util::ArgInfo const & arginfo,
				std::string const & filename,
				bool const putrank = false,
				std::ostream * copystr = nullptr,
				bool const loadCramIndex = false);

			static std::vector<tarvic::util::ArgParser::ArgumentDefinition> getArgumentDefinitions();

			static BamAlignmentDecoderInfo constructInfo(
				tarvic::util::ArgParser const & options,
				std::string const & filename,
				bool const putrank = false,
				std::ostream * copystr = nullptr,
				bool const loadCramIndex = false);
		};
	}
}
#endif
