/*
 * StringMapCompare: a less-than test on string maps.
 *
 * compareSortedStringPairVectors(A, B): true when A < B at the first position where both have
 * a pair and the pairs differ (pairs compare by key, then value); false otherwise, so a list
 * is neither less nor greater than a longer list it is a prefix of, and equal lists are not less.
 * compare(mapA, mapB): the same test on the sorted entries of two unordered maps.
 */
#ifndef TARVIC_UTIL_STRINGMAPCOMPARE_HPP
#define TARVIC_UTIL_STRINGMAPCOMPARE_HPP

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace util
	{
		struct StringMapCompare
		{
			typedef std::pair<std::string, std::string> pair_type;

			static bool compareSortedStringPairVectors(std::vector<pair_type> const & A, std::vector<pair_type> const & B);
			static bool compare(std::unordered_map<std::string, std::string> const & A, std::unordered_map<std::string, std::string> const & B);
		};
	}
}
#endif
