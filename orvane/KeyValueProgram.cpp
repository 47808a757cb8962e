#include <orvane/KeyValueProgram.hpp>
#include <orvane/Licensing.hpp>
#include <iostream>

int orvane::KeyValueProgram::run(int argc, char * argv[], std::function<entries_type()> entries, std::function<int(tarvic::util::ArgInfo const &)> tool)
{
	try
	{
		tarvic::util::ArgInfo const arginfo(argc, argv);

		for (auto const & word : arginfo.plainWords)
		{
			if (word == "-v" || word == "--version")
			{
				std::cerr << Licensing::license();
				return 0;
			}
			else if (word == "-h" || word == "--help")
			{
				std::cerr << Licensing::license();
				std::cerr << std::endl;
				std::cerr << "Key=Value pairs:" << std::endl;
				std::cerr << std::endl;
				Licensing::printMap(std::cerr, entries());
				std::cerr << std::endl;
				return 0;
			}
		}

		return tool(arginfo);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
