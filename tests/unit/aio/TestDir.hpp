// A scratch directory for one test, removed with everything in it at the end.
#ifndef TESTS_UNIT_AIO_TESTDIR_HPP
#define TESTS_UNIT_AIO_TESTDIR_HPP

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TestDir
{
	std::string path;

	TestDir()
	{
		char templ[] = "/tmp/orvane_aio_XXXXXX";
		char * p = mkdtemp(templ);
		path = p ? p : "";
	}
	~TestDir()
	{
		std::error_code ec;
		std::filesystem::remove_all(path, ec);
	}

	std::string operator()(std::string const & name) const { return path + "/" + name; }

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
