/*
 * Fits a stream-to-stream VCF tool into the key=value frame: run binds it to the standard streams,
 * drive picks plain or compressed output.
 */
#include <orvane/VCFFilterProgram.hpp>
#include <orvane/KeyValueProgram.hpp>
#include <tarvic/vcf/VCFOutput.hpp>

#include <iostream>

int orvane::VCFFilterProgram::drive(tarvic::util::ArgInfo const & arginfo, std::istream & in, std::ostream & out, tool_type const & tool)
{
	bool const gz = arginfo.getValue<int>("gz", 0) != 0;
	tarvic::vcf::VCFOutput::run(out, gz, [&](std::ostream & output) { tool(arginfo, in, output); });
	// The tool returns nothing, so it signals failure by throwing, which KeyValueProgram::run
	// turns into status 1.
	return 0;
}

int orvane::VCFFilterProgram::run(int argc, char * argv[], int const defaultVerbose, std::vector<std::string> const & keys, tool_type tool)
{
	// Must precede any use of the standard streams to take effect reliably.
	std::ios::sync_with_stdio(false);
	return orvane::KeyValueProgram::run(argc, argv,
		[defaultVerbose]() {
			return orvane::KeyValueProgram::entries_type{
				{ "verbose=<[" + std::to_string(defaultVerbose) + "]>", "print progress report (default: 1)" } };
		},
		[&tool](tarvic::util::ArgInfo const & arginfo) { return drive(arginfo, std::cin, std::cout, tool); },
		keys);
}
