/*
 * VCFFilterProgram: main of the key=value VCF programs that read a VCF text on standard input
 * and write it to standard output (variantsamplepick, variantinfopick, variantflagpick,
 * variantprefixfix).
 *
 * run(argc, argv, defaultVerbose, keys, tool): the KeyValueProgram frame (version and help
 * words, unknown-key warnings, errors to standard error with status 1) with the single help row
 * "verbose=<[defaultVerbose]>"; keys are the further keys the program reads. The tool gets the
 * record and the output stream (standard output, or a BGZF stream over it when "gz" is a
 * non-zero number) and writes the whole VCF text; the output is then finished and checked
 * (VCFOutput). Returns 0 on success.
 */
#ifndef ORVANE_VCFFILTERPROGRAM_HPP
#define ORVANE_VCFFILTERPROGRAM_HPP

#include <tarvic/util/ArgInfo.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace orvane
{
	struct VCFFilterProgram
	{
		typedef std::function<void(tarvic::util::ArgInfo const &, std::istream &, std::ostream &)> tool_type;

		static int run(int argc, char * argv[], int defaultVerbose, std::vector<std::string> const & keys, tool_type tool);
		// the driver: "gz" read as an int (default 0), then tool over in and out
		static int drive(tarvic::util::ArgInfo const & arginfo, std::istream & in, std::ostream & out, tool_type const & tool);
	};
}
#endif
