// variantprefixfix: reads a VCF text on standard input and writes it to standard output with a
// prefix (the first plain word) put before every contig name: in the ID of every contig meta
// line and in the first column of every data line. gz=1 writes BGZF. The meta lines come out
// grouped by kind (rest, source, contig, INFO, FORMAT, FILTER); nothing else changes.
#include <orvane/VCFFilterProgram.hpp>
#include <tarvic/vcf/VCFParser.hpp>

static int getDefaultVerbose() { return 1; }

static void variantprefixfix(tarvic::util::ArgInfo const & arginfo, std::istream & in, std::ostream & out)
{
	tarvic::vcf::VCFParser::runPatchContigPrepend(in, out, arginfo.getUnparsedRestArg(0));
}

int main(int argc, char * argv[])
{
	return orvane::VCFFilterProgram::run(argc, argv, getDefaultVerbose(), { "gz" }, variantprefixfix);
}
