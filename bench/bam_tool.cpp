// Helper of bench/bam: generates a BAM file and reads or rewrites one through our factories.
//   bam_tool generate <records> <out.bam>
//   bam_tool count <threads> <in.bam>
//   bam_tool rewrite <threads> <level> <in.bam> <out.bam>
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamParallelWriter.hpp>
#include <tarvic/alnio/SamInfo.hpp>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

using namespace tarvic::alnio;

// Records pass one at a time through a BamAlignment and are then written or counted. generate
// formats SAM text and has it parsed into the record for a parallel BAM writer, while count and
// rewrite pull from a factory-built decoder until readAlignment returns false. Writers are flushed
// after the last record, and main turns an exception into a message and exit status 1.
static int generate(uint64_t const n, std::string const & out)
{
	std::string text = "@HD\tVN:1.6\tSO:coordinate\n";
	for (int i = 1; i <= 24; ++i)
		text += "@SQ\tSN:chr" + std::to_string(i) + "\tLN:250000000\n";
	BamHeader const header(text);
	BamAlignment A;
	// info is given the address of A, so a parse fills A and the same object serves for all
	// records.
	SamInfo info(header, &A);
	BamParallelWriter W(out, 8, header, 6);
	std::mt19937_64 rng(42);
	std::string seq(150, 'A'), qual(150, 'I'), line;
	// The extra 1 keeps the reference number within the 24 header entries: for n = 1000, perref is
	// 42 and the last record, 999, gets 999 / 42 + 1 = 24.
	uint64_t const perref = n / 24 + 1;
	for (uint64_t i = 0; i < n; ++i)
	{
		for (size_t j = 0; j < seq.size(); ++j)
		{
			uint64_t const r = rng();
			seq[j] = "ACGT"[r & 3];
			// Bits 0 and 1 of the draw chose the base; the bits above choose one of eight
			// qualities from '#' to 'F', five apart.
			qual[j] = static_cast<char>('#' + ((r >> 2) % 8) * 5);
		}
		uint64_t const ref = i / perref + 1;
		uint64_t const pos = 1 + (i % perref) * 20;
		line = "read" + std::to_string(i) + "\t" + ((i & 1) ? "99" : "147") + "\tchr" + std::to_string(ref) + "\t" + std::to_string(pos)
			+ "\t60\t150M\t=\t" + std::to_string(pos + 200) + "\t" + ((i & 1) ? "350" : "-350") + "\t" + seq + "\t" + qual
			+ "\tRG:Z:grp1\tNM:i:" + std::to_string(i % 5) + "\tAS:i:" + std::to_string(150 - i % 7) + "\n";
		// The end pointer excludes the newline.
		info.parseSamLine(line.data(), line.data() + line.size() - 1);
		W.writeAlignment(A);
	}
	W.flush();
	return 0;
}

static int count(uint64_t const threads, std::string const & in)
{
	auto W = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(in, "bam", threads), std::cin);
	BamAlignmentDecoder & dec = W->getDecoder();
	uint64_t c = 0;
	while (dec.readAlignment())
		++c;
	std::cout << c << std::endl;
	return 0;
}

static int rewrite(std::string const & threads, std::string const & level, std::string const & in, std::string const & out)
{
	auto R = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(in, "bam", std::stoull(threads)), std::cin);
	BamAlignmentDecoder & dec = R->getDecoder();
	tarvic::util::ArgInfo args;
	args.insertKey("O", out);
	args.insertKey("outputthreads", threads);
	args.insertKey("level", level);
	// The writer takes the input's header, so reference ids in the copied records keep their
	// meaning.
	auto W = BamBlockWriterBaseFactory::construct(dec.getHeader(), args);
	while (dec.readAlignment())
		W->writeAlignment(dec.getAlignment());
	W->flush();
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::string const mode = argc > 1 ? argv[1] : "";
		if (mode == "generate" && argc == 4)
			return generate(std::stoull(argv[2]), argv[3]);
		if (mode == "count" && argc == 4)
			return count(std::stoull(argv[2]), argv[3]);
		if (mode == "rewrite" && argc == 6)
			return rewrite(argv[2], argv[3], argv[4], argv[5]);
		std::cerr << "usage: bam_tool generate <records> <out> | count <threads> <in> | rewrite <threads> <level> <in> <out>" << std::endl;
		return 1;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
