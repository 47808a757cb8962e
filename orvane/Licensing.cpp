/*
 * Builds the version banner and lays out help tables, where printMap measures all keys before
 * padding each through printLeft.
 */
#include <orvane/Licensing.hpp>
#include <algorithm>
#include <sstream>

std::string orvane::Licensing::license()
{
	std::ostringstream ostr;
	ostr << "This is orvane version " << getVersion() << ", programs for high-throughput sequencing data.\n";
	ostr << "Report problems with orvane together with the command line and the version line above.\n";
	return ostr.str();
}

std::string orvane::Licensing::printLeft(std::string const & text, uint64_t width, char fill)
{
	std::string s = text;
	// Without this test the unsigned difference would wrap for text longer than width.
	if (s.size() < width)
		s.append(width - s.size(), fill);
	return s;
}

std::ostream & orvane::Licensing::printMap(std::ostream & out, std::vector<std::pair<std::string, std::string>> const & entries)
{
	// The widest key must be known before the first row: keys of 2 and 5 characters give 5, so the
	// shorter gets 3 blanks.
	uint64_t w = 0;
	for (auto const & e : entries)
		w = std::max<uint64_t>(w, e.first.size());
	for (auto const & e : entries)
		out << printLeft(e.first, w, ' ') << " : " << e.second << "\n";
	return out;
}

std::string orvane::Licensing::formatNumber(int64_t n)
{
	std::ostringstream ostr;
	ostr << n;
	return ostr.str();
}

std::string orvane::Licensing::formatFloatingPoint(double v)
{
	std::ostringstream ostr;
	ostr << v;
	return ostr.str();
}
