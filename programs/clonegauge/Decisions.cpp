#include "Decisions.hpp"

#include <tarvic/alnio/DupGroupReader.hpp>
#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/alnio/NameArray.hpp>
#include <tarvic/alnio/OptMark.hpp>
#include <tarvic/alnio/OptName.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/sorting/SerialisingSortingBufferedOutputFile.hpp>
#include <tarvic/sorting/SortIo.hpp>
#include <tarvic/util/MemUsage.hpp>

#include <exception>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
	using tarvic::alnio::DupGroupReader;
	using tarvic::alnio::DupMarkBase;
	using tarvic::alnio::DupSetCallbackVector;

	// The fragment groups: decided into a set and counters of their own (added to the main set
	// once the pair groups are done too), so that they can be decided on a thread of their own
	// beside the pair groups. run() keeps its error for rethrow().
	struct FragmentPass
	{
		std::unique_ptr<tarvic::alnio::ReadEndsContainer> frags;
		unsigned int const mergeWorkers;
		DupSetCallbackVector::metrics_map_type metrics;
		DupSetCallbackVector dups;
		std::exception_ptr error;
		double seconds = 0;

		std::string const fragsFile;

		FragmentPass(std::unique_ptr<tarvic::alnio::ReadEndsContainer> rfrags, unsigned int const rmergeWorkers, uint64_t const lines, std::string const & rfragsFile)
		: frags(std::move(rfrags)), mergeWorkers(rmergeWorkers), metrics(), dups(lines, metrics), fragsFile(rfragsFile) {}

		void run()
		{
			try
			{
				tarvic::timing::RealTimeClock clock(true);
				frags->flush();
				frags->releaseArray();
				// single fragments decide nothing and are left out
				DupGroupReader groups(frags->getDecoder(mergeWorkers), &DupMarkBase::isDupFrag, 2, false);
				frags.reset();
				std::vector<tarvic::alnio::ReadEnds> group;
				while (groups.getNextGroup(group))
					DupMarkBase::markDuplicateFrags(group, dups);
				// consumed: removed now rather than at exit
				tarvic::sorting::SortIo::removeFile(fragsFile);
				seconds = clock.getElapsedSeconds();
			}
			catch (...)
			{
				error = std::current_exception();
			}
		}

		void rethrow() const
		{
			if (error)
				std::rethrow_exception(error);
		}
	};

	// the name of the reference read of every optical duplicate, by duplicate rank: the name file
	// is inflated on the input threads, while the names found are sorted by duplicate rank here
	// (in memory unless they outgrow the sort block)
	void writeOpticalNames(tarvic::alnio::OptMark & optmark, clonegauge::Options const & O, clonegauge::TempNames const & T)
	{
		tarvic::alnio::NameArray names(T.bamnames, O.threads.inputThreads);
		tarvic::sorting::SerialisingSortingBufferedOutputFile<tarvic::alnio::OptName> sorter(T.optnametmp, clonegauge::getReduceSortBlockBytes());
		{
			tarvic::alnio::OptMark::merger_ptr_type merger = optmark.getMerger();
			tarvic::alnio::OptEntry E;
			tarvic::alnio::OptName N(0, std::string(), -1);
			while (merger->getNext(E))
			{
				N.rank = E.duprank;
				N.text = names[E.refrank];
				sorter.put(N);
			}
		}
		std::unique_ptr<tarvic::aio::OutputStreamInstance> optout(new tarvic::aio::OutputStreamInstance(T.optname));
		sorter.writeSorted(*optout);
		optout->flush();
		if (!*optout)
			clonegauge::fail("[E] failed to write " + T.optname);
		optout.reset();
		tarvic::sorting::SortIo::removeFile(T.optnametmp);
		tarvic::sorting::SortIo::removeFile(T.bamnames);
		tarvic::sorting::SortIo::removeFile(T.opt);
	}
}

namespace clonegauge
{
	void decide(FirstPassResult & R, Options const & O, TempNames const & T, Clocks & clocks, Decisions & D)
	{
		D.dups.reset(new DupSetCallbackVector(R.lines, R.metrics));
		tarvic::alnio::OptMark optmark(T.opt);

		// The pair groups and the fragment groups read runs of their own, so with a thread to
		// spare the fragment groups are decided beside the pair groups, else after them.
		FragmentPass fragments(std::move(R.frags), O.threads.mergeWorkers, R.lines, T.frags);
		std::thread fragthread;
		if (O.threads.concurrentDecisions)
			fragthread = std::thread([&fragments] { fragments.run(); });

		if (O.verbose)
			std::cerr << "[V] Checking pairs...";
		clocks.rate.start();
		try
		{
			{
				// single pairs decide nothing and are left out
				DupGroupReader pairgroups(R.pairs->getDecoder(O.threads.mergeWorkers), &DupMarkBase::isDupPair, 2, O.threads.groupThread);
				R.pairs.reset();
				std::vector<tarvic::alnio::ReadEnds> group;
				while (pairgroups.getNextGroup(group))
					DupMarkBase::markDuplicatePairsVector(group, *D.dups, &optmark, &D.distances, O.optminpixeldif);
			}
			tarvic::sorting::SortIo::removeFile(T.pairs);
			if (O.verbose)
				std::cerr << "done, rate " << (R.paircnt / clocks.rate.getElapsedSeconds()) << std::endl;
			// only the pair groups find optical duplicates, so this runs while the fragment
			// groups may still be decided
			writeOpticalNames(optmark, O, T);
		}
		catch (...)
		{
			if (fragthread.joinable())
				fragthread.join();
			throw;
		}

		if (fragthread.joinable())
			fragthread.join();
		else
			fragments.run();
		fragments.rethrow();
		D.dups->addAll(fragments.dups);
		if (O.verbose)
		{
			std::cerr << "[V] Checking single fragments...done, rate " << (R.fragcnt / fragments.seconds) << std::endl;
			std::cerr << "[V] number of alignments marked as duplicates: " << D.dups->getNumDups() << " time "
				<< clocks.firstPass.getElapsedSeconds() << " (" << tarvic::timing::RealTimeClockBase::formatTime(clocks.firstPass.getElapsedSeconds()) << ")" << std::endl;
		}
	}
}
