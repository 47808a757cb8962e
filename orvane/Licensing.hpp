/*
 * Licensing: the version banner and the help-table printer of the orvane programs.
 *
 * license(): the two-line banner (each line ends with a line end); programs write it to
 * standard error for "-v"/"--version" and at the head of their help.
 * printMap(out, entries): one line per (key pattern, description) entry, in list order: the key
 * pattern left-aligned and padded with blanks to the longest key pattern, then " : ", then the
 * description. Returns out.
 * printLeft(text, width, fill): text padded on the right with fill to width (never cut).
 * formatNumber / formatFloatingPoint: default stream text of a number, for help-table defaults.
 */
#ifndef ORVANE_LICENSING_HPP
#define ORVANE_LICENSING_HPP

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orvane
{
	struct Licensing
	{
		static std::string getVersion() { return "2.0.185"; }
		static std::string license();
		static std::string printLeft(std::string const & text, uint64_t width, char fill = ' ');
		static std::ostream & printMap(std::ostream & out, std::vector<std::pair<std::string, std::string>> const & entries);
		static std::string formatNumber(int64_t n);
		static std::string formatFloatingPoint(double v);
	};
}
#endif
