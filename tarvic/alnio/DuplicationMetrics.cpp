/*
 * Turns one library's duplicate counters into a tab-separated metrics row and a histogram of the
 * gain expected from 1 to 100 times the sequencing. Both rest on a library size found numerically:
 * an upper bound grows tenfold until it passes the root of f(), then the interval is halved.
 * Column titles and row values are written by separate methods, so their order must be changed in
 * both.
 */
#include <tarvic/alnio/DuplicationMetrics.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cmath>

tarvic::alnio::DuplicationMetrics::DuplicationMetrics()
: unmapped(0), unpaired(0), readpairsexamined(0), unpaireddups(0), readpairduplicates(0), opticalduplicates(0)
{
}

std::string const & tarvic::alnio::DuplicationMetrics::getColumnLine()
{
	static std::string const line =
		"LIBRARY\tUNPAIRED_READS_EXAMINED\tREAD_PAIRS_EXAMINED\tUNMAPPED_READS\tUNPAIRED_READ_DUPLICATES\t"
		"READ_PAIR_DUPLICATES\tREAD_PAIR_OPTICAL_DUPLICATES\tPERCENT_DUPLICATION\tESTIMATED_LIBRARY_SIZE\n";
	return line;
}

std::ostream & tarvic::alnio::DuplicationMetrics::printFormatHeader(std::string const & commandLine, std::ostream & out)
{
	out << "# " << commandLine << std::endl;
	out << std::endl;
	out << "##METRICS" << std::endl;
	out << getColumnLine();
	return out;
}

int64_t tarvic::alnio::DuplicationMetrics::estimate() const
{
	// Optical duplicates are taken off the first count only: 1000 pairs with 200 duplicates, 50 of
	// them optical, give 950 and 800. If all duplicates are optical, both counts are equal and the
	// result is -1.
	return estimateLibrarySize(
		static_cast<int64_t>(readpairsexamined) - static_cast<int64_t>(opticalduplicates),
		static_cast<int64_t>(readpairsexamined) - static_cast<int64_t>(readpairduplicates));
}

std::ostream & tarvic::alnio::DuplicationMetrics::format(std::ostream & out, std::string const & libraryName) const
{
	// A pair counts as two reads: 10 unpaired and 20 pair duplicates among 100 unpaired reads and
	// 100 pairs give 50 / 300, written as a fraction and not times 100.
	uint64_t const num = unpaireddups + 2 * readpairduplicates;
	uint64_t const den = unpaired + 2 * readpairsexamined;
	double const fraction = den ? static_cast<double>(num) / static_cast<double>(den) : 0.0;

	out << libraryName << "\t" << unpaired << "\t" << readpairsexamined << "\t" << unmapped << "\t"
		<< unpaireddups << "\t" << readpairduplicates << "\t" << opticalduplicates << "\t"
		<< fraction << "\t" << estimate() << "\n";
	return out;
}

double tarvic::alnio::DuplicationMetrics::f(double const x, double const c, double const n)
{
	return c / x + std::expm1(-n / x);
}

int64_t tarvic::alnio::DuplicationMetrics::estimateLibrarySize(int64_t const readPairs, int64_t const uniqueReadPairs)
{
	int64_t const n = readPairs;
	int64_t const c = uniqueReadPairs;

	if (n <= 0 || n - c <= 0)
		return -1;

	double const dc = static_cast<double>(c);
	double const dn = static_cast<double>(n);
	double m = 1.0;
	double M = 100.0;

	uint64_t widenings = 0;
	// For c > 0, f() at x = c equals exp(-n / c), which is positive, so 1 is a valid lower factor;
	// a value >= 0 at M puts the root at M or beyond.
	while (f(M * dc, dc, dn) >= 0 && widenings < 16384)
	{
		M *= 10.0;
		++widenings;
	}
	if (widenings == 16384)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "[E] Detected (most likely) non terminating while loop" << std::endl;
		se.finish();
		throw se;
	}

	for (unsigned int i = 0; i < 40; ++i)
	{
		double const r = (m + M) / 2.0;
		double const u = f(r * dc, dc, dn);
		if (u == 0)
			break;
		else if (u > 0)
			m = r;
		else if (u < 0)
			M = r;
	}

	// Forty halvings shrink a starting width of 99 to about 9e-11. After the early break m and M
	// are still centred on r, so this midpoint is r itself.
	return static_cast<int64_t>(dc * (m + M) / 2.0);
}

double tarvic::alnio::DuplicationMetrics::estimateRoi(int64_t const estimatedLibrarySize, double const x, int64_t const pairs, int64_t const uniquePairs)
{
	double const e = static_cast<double>(estimatedLibrarySize);
	// With a size of 1000, 1000 pairs and 632 unique ones, x = 2 gives 1000 * (1 - exp(-2)) / 632,
	// about 1.37.
	return e * (1.0 - std::exp(-(x * static_cast<double>(pairs)) / e)) / static_cast<double>(uniquePairs);
}

std::map<uint32_t, double> tarvic::alnio::DuplicationMetrics::calculateRoiHistogram() const
{
	std::map<uint32_t, double> M;
	try
	{
		int64_t const e = estimate();
		if (e >= 0)
		{
			int64_t const pairs = static_cast<int64_t>(readpairsexamined);
			int64_t const unique = static_cast<int64_t>(readpairsexamined) - static_cast<int64_t>(readpairduplicates);
			for (double x = 1.0; x <= 100.0; x += 1.0)
				M[static_cast<uint32_t>(x)] += estimateRoi(e, x, pairs, unique);
		}
	}
	catch (...)
	{
	}
	return M;
}

std::ostream & tarvic::alnio::DuplicationMetrics::printHistogram(std::ostream & out) const
{
	std::map<uint32_t, double> const M = calculateRoiHistogram();
	for (auto const & P : M)
		if (P.second != 0.0)
			out << P.first << "\t" << P.second << std::endl;
	return out;
}
