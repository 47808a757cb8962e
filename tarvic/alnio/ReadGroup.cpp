/*
 * Copies the unordered fields into an ordered map so that equal read groups give identical text.
 */
#include <tarvic/alnio/ReadGroup.hpp>

#include <map>

std::string tarvic::alnio::ReadGroup::createLine() const
{
	std::string s = "@RG\tID:" + id;
	std::map<std::string, std::string> const sorted(fields.begin(), fields.end());
	for (auto const & f : sorted)
		s += "\t" + f.first + ":" + f.second;
	return s;
}
