// Helper of bench/bgzf_threads: runs our parallel BGZF writer and thread-pool BGZF reader.
//   bgzf_threads_tool compress <level> <threads> <in> <out>
//   bgzf_threads_tool decompress <threads> <in> <out>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/lz/BgzfDeflateParallel.hpp>
#include <tarvic/lz/BgzfInflateThreadPoolReader.hpp>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

// Both modes stream a file through a 1 MiB buffer, with the BGZF threads working behind a plain
// read or write call. The exit status comes from the state of the output stream after its flush,
// so a failed write is reported even though the loops don't test for it.
static int compress(int level, uint64_t threads, std::string const & in, std::string const & outname)
{
	tarvic::aio::InputStreamInstance input(in);
	// out is declared before the writer that refers to it, and the inner scope ends the writer
	// before out is flushed and tested.
	tarvic::aio::OutputStreamInstance out(outname);
	{
		tarvic::lz::BgzfDeflateParallel writer(out, threads, 4 * threads, level);
		std::vector<char> buf(1 << 20);
		while (input)
		{
			input.read(buf.data(), buf.size());
			// The last read usually comes up short and ends the loop, but gcount still gives the
			// bytes it delivered, so the tail is written too.
			writer.write(buf.data(), input.gcount());
		}
		writer.flush();
	}
	out.flush();
	return out ? 0 : 1;
}

static int decompress(uint64_t threads, std::string const & in, std::string const & outname)
{
	tarvic::aio::InputStreamInstance input(in);
	tarvic::aio::OutputStreamInstance out(outname);
	tarvic::lz::BgzfInflateThreadPoolReader reader(input, threads);
	std::vector<char> buf(1 << 20);
	uint64_t n;
	// A return of 0 means the end of the data; a short block is written with its own length.
	while ((n = reader.read(buf.data(), buf.size())))
		out.write(buf.data(), n);
	out.flush();
	return out ? 0 : 1;
}

int main(int argc, char * argv[])
{
	try
	{
		std::string const mode = argc > 1 ? argv[1] : "";
		if (mode == "compress" && argc == 6)
			return compress(std::atoi(argv[2]), std::strtoull(argv[3], nullptr, 10), argv[4], argv[5]);
		if (mode == "decompress" && argc == 5)
			return decompress(std::strtoull(argv[2], nullptr, 10), argv[3], argv[4]);
		std::cerr << "usage: bgzf_threads_tool compress <level> <threads> <in> <out> | decompress <threads> <in> <out>" << std::endl;
		return 1;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
