// A scratch directory for one test: made under /tmp with a name of its own and removed with
// everything in it when the test ends.
#ifndef TESTS_UNIT_SCRATCHDIRECTORY_HPP
#define TESTS_UNIT_SCRATCHDIRECTORY_HPP

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanetest
{
	struct ScratchDirectory
	{
		std::string path;

		explicit ScratchDirectory(std::string const & prefix = "orvane")
		{
			std::string templ = "/tmp/" + prefix + "_XXXXXX";
			if (!::mkdtemp(templ.data()))
				throw std::runtime_error("mkdtemp failed for " + templ);
			path = templ;
		}
		~ScratchDirectory()
		{
			std::error_code ec;
			std::filesystem::remove_all(path, ec);
		}
		ScratchDirectory(ScratchDirectory const &) = delete;
		ScratchDirectory & operator=(ScratchDirectory const &) = delete;

		std::string operator()(std::string const & name) const { return path + "/" + name; }
		std::string file(std::string const & name) const { return (*this)(name); }

		// the names of the entries in the directory
		std::vector<std::string> files() const
		{
			std::vector<std::string> V;
			std::error_code ec;
			for (auto const & e : std::filesystem::directory_iterator(path, ec))
				V.push_back(e.path().filename().string());
			return V;
		}
	};
}
#endif
