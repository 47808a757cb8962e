/*
 * Copies two unordered maps into vectors and sorts them, so hash iteration order cannot affect the
 * pair-by-pair comparison.
 */
#include <tarvic/util/StringMapCompare.hpp>

#include <algorithm>

bool tarvic::util::StringMapCompare::compareSortedStringPairVectors(std::vector<pair_type> const & A, std::vector<pair_type> const & B)
{
	// The first difference decides: (a,2),(b,1) against (a,1),(c,9) returns false at index 0, and
	// later pairs are not read.
	for (std::size_t i = 0; i < A.size() && i < B.size(); ++i)
		if (A[i] != B[i])
			return A[i] < B[i];
	return false;
}

bool tarvic::util::StringMapCompare::compare(std::unordered_map<std::string, std::string> const & A, std::unordered_map<std::string, std::string> const & B)
{
	std::vector<pair_type> VA(A.begin(), A.end());
	std::vector<pair_type> VB(B.begin(), B.end());
	std::sort(VA.begin(), VA.end());
	std::sort(VB.begin(), VB.end());
	return compareSortedStringPairVectors(VA, VB);
}
