/*
 * KeyValueProgram: the main of every key=value program.
 *
 * run(argc, argv, entries, tool):
 * 1. builds the ArgInfo record;
 * 2. the first plain word among "-v", "--version", "-h", "--help" decides: a version word writes
 *    the banner to standard error and returns 0; a help word writes the banner, an empty line,
 *    "Key=Value pairs:", an empty line, the help table of entries() and an empty line to
 *    standard error and returns 0;
 * 3. otherwise returns tool(record);
 * 4. any std::exception escaping 1 to 3 writes its what() and a line end to standard error and
 *    returns 1.
 * entries() is only called for the help, so it may compute defaults freely.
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

		static int run(int argc, char * argv[], std::function<entries_type()> entries, std::function<int(tarvic::util::ArgInfo const &)> tool);
	};
}
#endif
