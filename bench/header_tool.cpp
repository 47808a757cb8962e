// Helper of bench/header: writes a SAM file whose header holds many @SQ lines, or reads a SAM or
// BAM file through our decoder factory (header parsing and the reference-name lookup included).
//   header_tool generate <references> <out.sam>
//   header_tool read <sam|bam> <in>
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

using namespace tarvic::alnio;

// Names in the style of assembly scaffolds: a shared stem, a number and a random tag, so that the
// trie holds long unshared suffixes as real scaffold lists do.
static int generate(uint64_t const n, std::string const & out)
{
	std::ofstream o(out);
	std::mt19937_64 rng(17);
	o << "@HD\tVN:1.6\tSO:coordinate\n";
	char tag[32];
	for (uint64_t i = 0; i < n; ++i)
	{
		std::snprintf(tag, sizeof(tag), "%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
		o << "@SQ\tSN:scaffold_" << i << "_" << tag << "\tLN:" << (1000 + rng() % 100000) << "\n";
	}
	o << "r1\t0\tscaffold_" << (n / 2) << "_";
	// the record names the middle reference, so the lookup is exercised once
	std::mt19937_64 again(17);
	for (uint64_t i = 0; i < n; ++i)
	{
		uint64_t const t = again() & 0xFFFFFFFFFFFFull;
		again();
		if (i == n / 2)
		{
			std::snprintf(tag, sizeof(tag), "%012llx", static_cast<unsigned long long>(t));
			o << tag;
		}
	}
	o << "\t1\t60\t4M\t*\t0\t0\tACGT\tIIII\n";
	return o ? 0 : 1;
}

static int read(std::string const & format, std::string const & in)
{
	auto W = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(in, format, 1), std::cin);
	BamAlignmentDecoder & dec = W->getDecoder();
	uint64_t c = 0;
	while (dec.readAlignment())
		++c;
	std::cout << dec.getHeader().getNumRef() << " references, " << c << " records" << std::endl;
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::string const mode = argc > 1 ? argv[1] : "";
		if (mode == "generate" && argc == 4)
			return generate(std::stoull(argv[2]), argv[3]);
		if (mode == "read" && argc == 4)
			return read(argv[2], argv[3]);
		std::cerr << "usage: header_tool generate <references> <out.sam> | read <sam|bam> <in>" << std::endl;
		return 1;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
