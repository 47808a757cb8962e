// inflate_parallel_tool: decompresses a BGZF file to standard output with one of two readers,
// for bench/inflate_parallel:
//   inflate_parallel_tool parallel <threads> <in>   the parallel inflater with its own workers
//   inflate_parallel_tool pooled <threads> <in>     the thread-pool BGZF reader
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/BgzfInflateParallel.hpp>
#include <tarvic/lz/BgzfInflateThreadPoolReader.hpp>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

static int parallel(uint64_t threads, std::string const & in)
{
	tarvic::aio::InputStreamInstance input(in);
	tarvic::lz::BgzfInflateParallel reader(input, threads);
	std::vector<char> buf(65536);
	while (true)
	{
		tarvic::lz::BgzfInflateInfo const info = reader.readAndInfo(buf.data(), buf.size());
		if (info.streameof)
			break;
		std::cout.write(buf.data(), info.uncompressed);
	}
	std::cout.flush();
	return std::cout ? 0 : 1;
}

static int pooled(uint64_t threads, std::string const & in)
{
	tarvic::aio::InputStreamInstance input(in);
	tarvic::lz::BgzfInflateThreadPoolReader reader(input, threads);
	std::vector<char> buf(1 << 20);
	uint64_t n;
	while ((n = reader.read(buf.data(), buf.size())))
		std::cout.write(buf.data(), n);
	std::cout.flush();
	return std::cout ? 0 : 1;
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		std::string const mode = argc > 1 ? argv[1] : "";
		if (argc == 4 && mode == "parallel")
			return parallel(std::strtoull(argv[2], nullptr, 10), argv[3]);
		if (argc == 4 && mode == "pooled")
			return pooled(std::strtoull(argv[2], nullptr, 10), argv[3]);
		std::cerr << "usage: inflate_parallel_tool parallel|pooled <threads> <in>" << std::endl;
		return 1;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
