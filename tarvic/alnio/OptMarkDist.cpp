/*
 * Prints the two distance histograms as tab-separated rows in ascending distance order, deriving
 * both cumulative counts of a row from one running total.
 */
#include <tarvic/alnio/OptMarkDist.hpp>

uint64_t tarvic::alnio::OptMarkDist::sum(histogram_type const & H)
{
	uint64_t s = 0;
	for (auto const & P : H)
		s += P.second;
	return s;
}

void tarvic::alnio::OptMarkDist::printHistogram(std::ostream & out, std::string const & prefix, char const * axis, histogram_type const & H)
{
	uint64_t const S = sum(H);
	uint64_t below = 0;
	for (auto const & P : H)
	{
		if (!P.second)
			continue;
		// G is taken before this row's count is added and C after it, so both include the row:
		// counts 2, 3, 5 give G 10, 8, 5 and C 2, 5, 10.
		uint64_t const G = S - below;
		below += P.second;
		uint64_t const C = below;
		out << prefix << "\t" << axis << "\t" << P.first << "\t" << P.second << "\t" << G << "/" << S << "\t"
			<< static_cast<double>(G) / static_cast<double>(S) << "\t"
			<< static_cast<double>(C) / static_cast<double>(S) << "\n";
	}
}

std::ostream & tarvic::alnio::OptMarkDist::print(std::ostream & out, std::string const & prefix) const
{
	out << prefix << "\tnonopt=" << nonoptcnt << " sum_x=" << sum(X) << " sum_y=" << sum(Y) << "\n";
	printHistogram(out, prefix, "X", X);
	printHistogram(out, prefix, "Y", Y);
	return out;
}
