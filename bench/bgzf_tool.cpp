// Helper of bench/bgzf: generates SAM-like text and runs our serial BGZF writer and reader.
//   bgzf_tool generate <bytes> <out>
//   bgzf_tool compress <level> <in> <out>
//   bgzf_tool decompress <in> <out>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/lz/BgzfDeflate.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

// The generator writes a reproducible stream of SAM-like lines, which the other two modes can
// compress and unpack again through the serial BGZF classes. All three write through an output
// stream that is flushed and then tested for the exit status. The copy loops run until the source
// stream fails and rely on gcount, not the buffer size, for the length of each block.
static int generate(uint64_t n, std::string const & name)
{
	tarvic::aio::OutputStreamInstance out(name);
	std::mt19937_64 gen(42);
	static char const bases[] = "ACGT";
	std::string line;
	uint64_t written = 0, rec = 0;
	while (written < n)
	{
		line.clear();
		// The flag field is 3, 19, 35 or 51: a draw of 2, for instance, gives 2 * 16 + 3 = 35.
		line += "read" + std::to_string(rec++) + "\t" + std::to_string((gen() % 4) * 16 + 3) + "\tchr" + std::to_string(gen() % 22 + 1) + "\t" +
			std::to_string(gen() % 200000000) + "\t60\t100M\t=\t" + std::to_string(gen() % 200000000) + "\t300\t";
		for (int i = 0; i < 100; ++i)
			line += bases[gen() & 3];
		line += '\t';
		// Qualities run from '5' (33 + 20) to 'H' (33 + 39), which stays within printable
		// characters and avoids the tab.
		for (int i = 0; i < 100; ++i)
			line += static_cast<char>('!' + 20 + (gen() % 20));
		line += "\tRG:Z:lib1\n";
		// The last line is cut so that the file has exactly n bytes: with 100 bytes left and a
		// longer line, only its first 100 go out, without a newline.
		uint64_t const k = std::min<uint64_t>(line.size(), n - written);
		out.write(line.data(), k);
		written += k;
	}
	out.flush();
	return out ? 0 : 1;
}

static int compress(int level, std::string const & in, std::string const & outname)
{
	tarvic::aio::InputStreamInstance input(in);
	tarvic::aio::OutputStreamInstance out(outname);
	tarvic::lz::BgzfDeflate<> writer(out, level, false);
	std::vector<char> buf(1 << 20);
	while (input)
	{
		input.read(buf.data(), buf.size());
		// A source that ends exactly on a buffer boundary, or is empty, gives a final read of 0
		// bytes, which is not passed on.
		if (input.gcount() > 0)
			writer.write(buf.data(), input.gcount());
	}
	// BGZF marks the end of a file with an empty block, so this has to follow the last data and
	// precede the flush of out.
	writer.addEOFBlock();
	out.flush();
	return out ? 0 : 1;
}

static int decompress(std::string const & in, std::string const & outname)
{
	tarvic::aio::InputStreamInstance input(in);
	tarvic::aio::OutputStreamInstance out(outname);
	tarvic::lz::BgzfInflateStream bgzf(input);
	std::vector<char> buf(1 << 20);
	while (bgzf)
	{
		bgzf.read(buf.data(), buf.size());
		if (bgzf.gcount() > 0)
			out.write(buf.data(), bgzf.gcount());
	}
	out.flush();
	return out ? 0 : 1;
}

int main(int argc, char * argv[])
{
	try
	{
		std::string const mode = argc > 1 ? argv[1] : "";
		if (mode == "generate" && argc == 4)
			return generate(std::strtoull(argv[2], nullptr, 10), argv[3]);
		if (mode == "compress" && argc == 5)
			return compress(std::atoi(argv[2]), argv[3], argv[4]);
		if (mode == "decompress" && argc == 4)
			return decompress(argv[2], argv[3]);
		std::cerr << "usage: bgzf_tool generate <bytes> <out> | compress <level> <in> <out> | decompress <in> <out>" << std::endl;
		return 1;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
