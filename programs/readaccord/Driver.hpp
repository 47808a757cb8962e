/*
 * Driver: the window walk of readaccord over the admitted alignments of a sorted input.
 *
 * A window is [cur, cur + 1000) of the current reference; windows start 500 apart, so each
 * position lies in two. admit(algn, n) first processes every window that ends before the record
 * starts (or, at a change of reference, the rest of the previous reference, whose parts are then
 * merged and written), releases the active records it no longer needs and collects its k-mers.
 * A window builds its graph and parts (Graph.hpp), then flushes the occurrences that end at or
 * before its middle. finish() runs the last reference's remaining windows and writes its contigs.
 */
#ifndef READACCORD_DRIVER_HPP
#define READACCORD_DRIVER_HPP

#include <Consensus.hpp>
#include <Graph.hpp>
#include <KmerCollection.hpp>
#include <ReferenceCache.hpp>

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamBlockWriterBase.hpp>
#include <tarvic/alnio/BamHeader.hpp>

#include <cstdint>
#include <vector>

namespace accord
{
	struct Driver
	{
		static int64_t const windowLength = 1000;
		static int64_t const windowStep = 500;

		Driver(unsigned rk, int32_t rverbose, tarvic::alnio::BamHeader const & h, ReferenceCache & c, tarvic::alnio::BamBlockWriterBase & w);

		// an admitted alignment of rank n (mapped, on [s, s + L) with L > 0)
		void admit(tarvic::alnio::BamAlignment const & algn, uint64_t const n, int64_t const s, int64_t const L);
		void finish();

		private:
		unsigned const k;
		int32_t const verbose;
		tarvic::alnio::BamHeader const & header;
		ReferenceCache & cache;
		tarvic::alnio::BamBlockWriterBase & writer;
		KmerCollector collector;
		GraphScratch scratch;
		RefEntryPtr RCcur;
		std::vector<ConsensusPart> parts;
		uint64_t dotCounter = 0;
		int64_t curRef = -1;
		int64_t cur = 0;
		int64_t lastPos = 0;

		void window();
		void finishReference();
	};
}
#endif
