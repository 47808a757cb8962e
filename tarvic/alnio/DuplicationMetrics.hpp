/*
 * DuplicationMetrics: the duplication counters of one library, their line in the metrics file,
 * the library-size estimate and the return-on-investment histogram.
 *
 * estimateLibrarySize() returns -1 when no estimate can be made (no pairs, or no duplicates) and
 * throws a TarvicException when the search for an upper bound does not end. format() lets that
 * exception through; calculateRoiHistogram() swallows it and returns what it had filled.
 */
#ifndef TARVIC_ALNIO_DUPLICATIONMETRICS_HPP
#define TARVIC_ALNIO_DUPLICATIONMETRICS_HPP

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct DuplicationMetrics
		{
			uint64_t unmapped;
			uint64_t unpaired;
			uint64_t readpairsexamined;
			uint64_t unpaireddups;
			uint64_t readpairduplicates;
			uint64_t opticalduplicates;

			DuplicationMetrics();

			static std::string const & getColumnLine();
			static std::ostream & printFormatHeader(std::string const & commandLine, std::ostream & out);
			std::ostream & format(std::ostream & out, std::string const & libraryName) const;

			// c / x - 1 + exp(-n / x), evaluated as c / x + expm1(-n / x) so that it stays exact
			// for libraries much larger than the number of pairs.
			static double f(double const x, double const c, double const n);
			static int64_t estimateLibrarySize(int64_t const readPairs, int64_t const uniqueReadPairs);
			static double estimateRoi(int64_t const estimatedLibrarySize, double const x, int64_t const pairs, int64_t const uniquePairs);

			std::map<uint32_t, double> calculateRoiHistogram() const;
			std::ostream & printHistogram(std::ostream & out) const;

			private:
			int64_t estimate() const;
		};
	}
}
#endif
