// clonegauge decisions: the pair groups and the fragment groups of the sorted read ends decide
// the duplicates (the pair groups also the optical duplicates and their pixel distances), and
// the optical-name file gets the name of the reference read of every optical duplicate.
#ifndef ORVANE_PROGRAMS_CLONEGAUGE_DECISIONS_HPP
#define ORVANE_PROGRAMS_CLONEGAUGE_DECISIONS_HPP

#include "FirstPass.hpp"

#include <tarvic/alnio/DupSetCallbackVector.hpp>
#include <tarvic/alnio/OptMarkDist.hpp>

#include <memory>

namespace clonegauge
{
	struct Decisions
	{
		// over the ranks of the first pass, with its metrics (which R must keep)
		std::unique_ptr<tarvic::alnio::DupSetCallbackVector> dups;
		tarvic::alnio::OptMarkDist distances;
	};

	// takes R's containers (and drops them); writes the optical-name file T.optname
	void decide(FirstPassResult & R, Options const & O, TempNames const & T, Clocks & clocks, Decisions & D);
}
#endif
