/*
 * KeyValueProgram: the main of every key=value program.
 *
 * run(argc, argv, entries, tool):
 * 1. builds the ArgInfo record;
 * 2. the first plain word among "-v", "--version", "-h", "--help" decides: a version word writes
 *    the banner to standard error and returns 0; a help word writes the banner, an empty line,
 *    "Key=Value pairs:", an empty line, the help table of entries() and an empty line to
 *    standard error and returns 0;
 * 3. otherwise writes one warning per key of the command line that is not in the help table
 *    nor among morekeys (keys the program reads but does not list, such as those of a shared
 *    factory): "[W] unknown key K ignored (did you mean C?)", C the closest known key; then
 *    returns tool(record): an unknown key does not stop the run;
 * 4. any std::exception escaping 1 to 3 writes its what() and a line end to standard error and
 *    returns 1.
 * getInputKeys(): the keys the alignment input factory reads (I, inputformat, inputthreads, range,
 * ...), for a program that opens its input through it and lists only some of them in its help.
 * entries() is called for the help and for the known keys (the text before "=" of each entry), so
 * it may compute defaults freely but must stay cheap.
 */
#ifndef ORVANE_KEYVALUEPROGRAM_HPP
#define ORVANE_KEYVALUEPROGRAM_HPP

#include <tarvic/util/ArgInfo.hpp>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvane
{
	struct KeyValueProgram
	{
		typedef std::vector<std::pair<std::string, std::string>> entries_type;

		static int run(int argc, char * argv[], std::function<entries_type()> entries, std::function<int(tarvic::util::ArgInfo const &)> tool,
			std::vector<std::string> const & morekeys = std::vector<std::string>());

		static std::vector<std::string> getInputKeys();
	};
}
#endif
