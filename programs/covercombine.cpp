// covercombine: merges depth-interval files (the 32-byte records plaincover writes) position by
// position, and prints the first merged position and every 65,536th one after it: the reference
// id, the position, the number of files covering it and each file's (file id, depth).
//
// The files must be in position order, as plaincover writes them; a record out of order or a
// file cut inside a record ends the run with an error rather than a wrong merge.
#include <orvane/DepthIntervalGetterMerge.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

static void covercombine(tarvic::util::ArgParser const & arg)
{
	std::vector<std::string> filenames;
	for (uint64_t i = 0; i < arg.size(); ++i)
		filenames.push_back(arg[i]);

	orvane::DepthIntervalGetterMerge merge(filenames);
	tarvic::autoarray::AutoArray<orvane::DepthIntervalGetterMerge::entry_type> list;
	uint64_t refid = 0, position = 0;
	uint64_t i = 0;
	for (uint64_t n; (n = merge.getNext(refid, position, list)) > 0; ++i)
	{
		if ((i & 0xFFFF) == 0)
		{
			std::cout << refid << '\t' << position << '\t' << n;
			for (uint64_t j = 0; j < n; ++j)
				std::cout << "\t(" << list[j].first << "," << list[j].second << ")";
			std::cout << '\n';
		}
	}

	std::cout.flush();
	if (!std::cout)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "[E] covercombine: failed to write to standard output" << std::endl;
		se.finish();
		throw se;
	}
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		typedef tarvic::util::ArgParser::ArgumentDefinition D;
		std::vector<D> const definitions{
			D("", "mindepth", true),
			D("", "maxdepth", true),
			D("", "binary", true),
			D("v", "verbose", true),
			D("T", "", true)
		};
		tarvic::util::ArgParser const arg(argc, argv, definitions);
		covercombine(arg);
		return 0;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
