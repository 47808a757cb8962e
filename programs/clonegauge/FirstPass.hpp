// clonegauge first pass: the input is read once, mates are paired, and every pair leaves its read
// ends in the two read-end containers (pairs, fragments), its counts in the metrics of its
// library, its read name in the read-name file and, with addmatecigar, its mates' CIGARs in the
// mate-CIGAR file; standard input is copied for the second pass.
#ifndef ORVANE_PROGRAMS_CLONEGAUGE_FIRSTPASS_HPP
#define ORVANE_PROGRAMS_CLONEGAUGE_FIRSTPASS_HPP

#include "Options.hpp"

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/DupSetCallbackVector.hpp>
#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/timing/RealTimeClock.hpp>
#include <tarvic/util/ArgInfo.hpp>

#include <cstdint>
#include <memory>

namespace clonegauge
{
	// the stopwatches of the progress lines: the whole run, the first pass with the decisions,
	// and the rate of the current stage
	struct Clocks
	{
		tarvic::timing::RealTimeClock run;
		tarvic::timing::RealTimeClock firstPass;
		tarvic::timing::RealTimeClock rate;

		Clocks() : run(true), firstPass(false), rate(false) {}
	};

	struct FirstPassResult
	{
		std::unique_ptr<tarvic::alnio::BamHeader> header;
		tarvic::alnio::DupSetCallbackVector::metrics_map_type metrics;
		// the last run of frags may still be written (startFlush); pairs is flushed
		std::unique_ptr<tarvic::alnio::ReadEndsContainer> frags;
		std::unique_ptr<tarvic::alnio::ReadEndsContainer> pairs;
		// alignments read (every record, excluded ones included), ends seen in pairs, mapped
		// fragment and pair records, the largest input rank (-1: none)
		uint64_t lines = 0;
		uint64_t als = 0;
		uint64_t fragcnt = 0;
		uint64_t paircnt = 0;
		int64_t maxrank = -1;
	};

	FirstPassResult firstPass(tarvic::util::ArgInfo const & arginfo, Options const & O, TempNames const & T, Clocks & clocks);
}
#endif
