// variantsamplepick: reads a VCF text on standard input and writes it to standard output; keeps only the listed FORMAT keys, in the FORMAT column and position by position in every sample column.
// The names come from filter=NAME;NAME;...; gz=1 writes BGZF. Columns left empty are written
// as ".", and the meta lines come out grouped by kind (rest, source, contig, INFO, FORMAT,
// FILTER).
#include <orvane/VCFFilterProgram.hpp>
#include <tarvic/vcf/VCFParser.hpp>

static int getDefaultVerbose() { return 1; }

static void variantsamplepickx(tarvic::util::ArgInfo const & arginfo, std::istream & in, std::ostream & out)
{
	tarvic::vcf::VCFParser::runFilterSamples(in, out, arginfo.getUnparsedValue("filter", std::string()));
}

int main(int argc, char * argv[])
{
	return orvane::VCFFilterProgram::run(argc, argv, getDefaultVerbose(), { "filter", "gz" }, variantsamplepickx);
}
