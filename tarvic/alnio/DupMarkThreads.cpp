#include <tarvic/alnio/DupMarkThreads.hpp>

#include <algorithm>
#include <thread>

namespace tarvic
{
	namespace alnio
	{
		uint64_t DupMarkThreads::resolve(uint64_t const threads)
		{
			return threads ? threads : std::max<uint64_t>(std::thread::hardware_concurrency(), 1);
		}

		DupMarkThreads DupMarkThreads::fromBudget(uint64_t const rinputThreads, uint64_t const routputThreads)
		{
			DupMarkThreads T;
			T.inputThreads = resolve(rinputThreads);
			T.outputThreads = resolve(routputThreads);
			T.helpers = T.inputThreads + T.outputThreads - 2;
			T.runs.background = false;
			T.runs.sort = 1;
			T.runs.pack = 0;

			// first pass: a share is granted when the helpers left cover it
			uint64_t left = T.helpers;
			auto const take = [&left](uint64_t const n) { if (left < n) return false; left -= n; return true; };
			if (take(1))
				T.collators = 1;
			if (take(1))
				T.framingThread = true;
			if (take(1))
				T.builders = 1;
			if (take(1))
				T.runs.background = true;
			if (take(1))
				T.collators = 2;
			while (T.builders < 3 && take(1))
				T.builders += 1;
			// the checkers only pay with a thread that delivers their batches in order
			if (T.framingThread && take(3))
				T.checkers = 2;
			// sorting and packing are phases of one run: the same helpers serve both
			while (T.runs.background && T.runs.sort < 3 && take(1))
				T.runs.sort += 1;
			T.runs.pack = T.runs.sort > 1 ? T.runs.sort : 0;
			if (take(1))
				T.nameThread = true;

			// decisions
			left = T.helpers;
			if (take(1))
				T.concurrentDecisions = true;
			if (take(1))
				T.groupThread = true;
			// one worker for each of the two merges at a time; a fifth and sixth decoded no
			// faster than four on 9 M records at 8/8
			while (T.mergeWorkers < 4 && take(2))
				T.mergeWorkers += 1;

			// second pass: a serial writer stays serial
			T.secondPassWriters = T.outputThreads;
			if (T.outputThreads > 1 && T.inputThreads > 2)
				T.secondPassWriters += T.inputThreads - 2;
			return T;
		}
	}
}
