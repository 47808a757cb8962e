/*
 * OptMarkDist: the pixel-distance collector of clonegauge. nonopt() counts runs without
 * distances; x(d) and y(d) count one nearest-neighbour distance of d pixels. The histograms
 * are sparse (only distances seen take space), so arbitrary pixel coordinates cost no memory.
 *
 * print(out, prefix) writes
 *   prefix "\tnonopt=" N " sum_x=" Sx " sum_y=" Sy "\n"
 * then for every x distance d with count c > 0, ascending:
 *   prefix "\tX\t" d "\t" c "\t" G "/" Sx "\t" G/Sx "\t" C/Sx "\n"
 * with G the number of x distances >= d and C the number <= d (quotients in the stream's
 * default floating-point format), then the same for y with "\tY\t" and Sy.
 */
#ifndef TARVIC_ALNIO_OPTMARKDIST_HPP
#define TARVIC_ALNIO_OPTMARKDIST_HPP

#include <tarvic/alnio/DupMarkBase.hpp>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct OptMarkDist : public DupMarkBase::MarkOpticalDistance
		{
			typedef std::map<uint64_t, uint64_t> histogram_type;

			uint64_t nonoptcnt;
			histogram_type X;
			histogram_type Y;

			OptMarkDist() : nonoptcnt(0), X(), Y() {}

			void nonopt() override { nonoptcnt += 1; }
			void x(uint64_t const d) override { X[d] += 1; }
			void y(uint64_t const d) override { Y[d] += 1; }

			std::ostream & print(std::ostream & out, std::string const & prefix) const;

			private:
			static uint64_t sum(histogram_type const & H);
			static void printHistogram(std::ostream & out, std::string const & prefix, char const * axis, histogram_type const & H);
		};
	}
}
#endif
