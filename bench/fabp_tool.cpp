// Helper of bench/fabp: generates a genome-like FASTA file and packs it into the ".fabp" form.
//   fabp_tool generate <bytes> <line width, 0 for one line per sequence> <out.fa>
//   fabp_tool pack <in.fa> <out.fabp>     prints "peak_rss <bytes>" of the process afterwards
//   fabp_tool summary <in.fabp>           prints "<sequences> <bases>"
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/fastx/FastABPGenerator.hpp>
#include <tarvic/fastx/FastaBPDecoder.hpp>

#include <sys/resource.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

// Sequences sized like a human assembly's (the largest about 8 % of the total), with soft-masked
// lower-case stretches, N gaps and a few IUPAC codes.
static int generate(uint64_t const bytes, uint64_t const width, std::string const & name)
{
	tarvic::aio::OutputStreamInstance out(name);
	std::mt19937_64 gen(7);
	std::vector<uint64_t> sizes;
	uint64_t rest = bytes;
	for (uint64_t i = 0; rest > 0; ++i)
	{
		uint64_t const s = std::min<uint64_t>(rest, std::max<uint64_t>(bytes * (80 - 3 * std::min<uint64_t>(i, 24)) / 1000, 1000));
		sizes.push_back(s);
		rest -= s;
	}
	std::string line;
	for (uint64_t i = 0; i < sizes.size(); ++i)
	{
		std::string const header = ">chr" + std::to_string(i + 1) + " generated sequence\n";
		out.write(header.data(), header.size());
		uint64_t const w = width ? width : sizes[i];
		bool lower = false;
		uint64_t nrun = 0;
		for (uint64_t done = 0; done < sizes[i];)
		{
			uint64_t const n = std::min<uint64_t>(w, sizes[i] - done);
			line.resize(n);
			for (uint64_t j = 0; j < n; ++j)
			{
				uint64_t const r = gen();
				if ((r & 0xFFFF) == 0)
					lower = !lower;
				if ((r >> 16 & 0xFFFFF) == 0)
					nrun = 1000 + (r >> 40) % 50000;
				char c = "ACGT"[r >> 62];
				if (nrun)
				{
					c = 'N';
					--nrun;
				}
				else if ((r >> 36 & 0xFFFFF) == 0)
					c = "RYKMSW"[(r >> 56) % 6];
				line[j] = lower ? static_cast<char>(c | 0x20) : c;
			}
			line += '\n';
			out.write(line.data(), line.size());
			done += n;
		}
	}
	out.flush();
	return out ? 0 : 1;
}

int main(int argc, char * argv[])
{
	try
	{
		std::string const cmd = argc > 1 ? argv[1] : "";
		if (cmd == "generate" && argc == 5)
			return generate(std::stoull(argv[2]), std::stoull(argv[3]), argv[4]);
		if (cmd == "pack" && argc == 4)
		{
			tarvic::fastx::FastABPGenerator::fastAFileToFastaBPFile(argv[2], argv[3], nullptr, 64 * 1024);
			struct rusage ru;
			::getrusage(RUSAGE_SELF, &ru);
			std::cout << "peak_rss " << static_cast<uint64_t>(ru.ru_maxrss) * 1024 << std::endl;
			return 0;
		}
		if (cmd == "summary" && argc == 3)
		{
			tarvic::aio::InputStreamInstance in(argv[2]);
			tarvic::fastx::FastaBPDecoder const dec(in, false);
			uint64_t bases = 0;
			for (uint64_t id = 0; id < dec.getNumSeq(); ++id)
				bases += dec.getSequenceLength(in, id);
			std::cout << dec.getNumSeq() << " " << bases << std::endl;
			return 0;
		}
		std::cerr << "usage: fabp_tool generate <bytes> <width> <out> | pack <in.fa> <out.fabp> | summary <in.fabp>" << std::endl;
		return 1;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what();
		return 1;
	}
}
