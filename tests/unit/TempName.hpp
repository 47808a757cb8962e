// A temporary file name in the working directory, unique to the test process, whose file is
// removed when the name goes.
#ifndef ORVANE_TESTS_TEMPNAME_HPP
#define ORVANE_TESTS_TEMPNAME_HPP

#include <tarvic/aio/FileRemoval.hpp>

#include <string>
#include <unistd.h>

namespace orvanetest
{
	struct TempName
	{
		std::string name;
		explicit TempName(std::string const & base) : name(base + "_" + std::to_string(::getpid()) + ".tmp") {}
		~TempName() { tarvic::aio::FileRemoval::removeFile(name); }
	};
}
#endif
