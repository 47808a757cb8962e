// variantinfopick: reads a VCF text on standard input and writes it to standard output; keeps only the listed INFO keys, in the INFO column and among the INFO meta lines.
// The names come from filter=NAME;NAME;...; gz=1 writes BGZF. Columns left empty are written
// as ".", and the meta lines come out grouped by kind (rest, source, contig, INFO, FORMAT,
// FILTER).
#include <orvane/VCFFilterProgram.hpp>
#include <tarvic/vcf/VCFParser.hpp>

static int getDefaultVerbose() { return 1; }

static void variantinfopickx(tarvic::util::ArgInfo const & arginfo, std::istream & in, std::ostream & out)
{
	tarvic::vcf::VCFParser::runFilterInfo(in, out, arginfo.getUnparsedValue("filter", std::string()));
}

int main(int argc, char * argv[])
{
	return orvane::VCFFilterProgram::run(argc, argv, getDefaultVerbose(), { "filter", "gz" }, variantinfopickx);
}
