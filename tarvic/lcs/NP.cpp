/*
 * Formats the errors that end an alignment in NP.hpp: each function streams its numbers into a
 * TarvicException, calls finish() and throws, so control never returns to the search.
 */
#include <tarvic/lcs/NP.hpp>

#include <tarvic/exception/TarvicException.hpp>

namespace tarvic
{
	namespace lcs
	{
		void NP::throwLengthLimit(uint64_t const n, uint64_t const m)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] NP::np: cannot align strings of lengths " << n << " and " << m
				<< ": each must be shorter than " << (static_cast<uint64_t>(maxLength) + 1) << " bytes" << std::endl;
			se.finish();
			throw se;
		}

		// Pass d starts with d * d nodes and adds 2d + 1, so the limit is first exceeded at d =
		// 46340 (46341 squared is 2147488281). Earlier passes missed the end cell, hence "at least
		// d".
		void NP::throwNodeLimit(int64_t const d)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] NP::np: edit distance of at least " << d << " needs more than " << maxNodes
				<< " trace nodes" << std::endl;
			se.finish();
			throw se;
		}

		void NP::throwSetup(int64_t const n, int64_t const m, int64_t const sn, int64_t const numdiag, int64_t const fdiag)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] ae-a=" << n << "\n" << "[E] be-b=" << m << "\n" << "[E] sn=" << sn << "\n"
				<< "[E] numdiag=" << numdiag << "\n" << "[E] fdiag=" << fdiag << "\n";
			se.finish();
			throw se;
		}

		// d is the pass about to start, so d - 1 is the last one completed.
		void NP::throwPassLimit(int64_t const d)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] NP::np: search did not reach the end cell within " << (d - 1) << " passes" << std::endl;
			se.finish();
			throw se;
		}
	}
}
