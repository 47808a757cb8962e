// A scratch directory for one test, removed with everything in it at the end.
#ifndef TESTS_UNIT_AIO_TESTDIR_HPP
#define TESTS_UNIT_AIO_TESTDIR_HPP

#include "../ScratchDirectory.hpp"

#include <fstream>
#include <iterator>
#include <string>

struct TestDir : public orvanetest::ScratchDirectory
{
	TestDir() : ScratchDirectory("orvane_aio") {}

	static void writeFile(std::string const & name, std::string const & data)
	{
		std::ofstream out(name, std::ios::binary);
		out << data;
	}
	static std::string readFile(std::string const & name)
	{
		std::ifstream in(name, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
};
#endif
