/*
 * Keeps duplicate decisions as one bit per input rank and counts them per library in a map owned
 * by the caller. Bits and counters answer different questions: marking a rank twice leaves one bit
 * but adds to the counters twice. Two sets filled separately can be joined with addAll.
 */
#include <tarvic/alnio/DupSetCallbackVector.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <bit>

tarvic::alnio::DupSetCallbackVector::DupSetCallbackVector(uint64_t const n, metrics_map_type & rmetrics)
: B(n), pmetrics(), metrics(rmetrics)
{
}

void tarvic::alnio::DupSetCallbackVector::checkRank(uint64_t const rank) const
{
	if (rank >= B.size())
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "[E] DupSetCallbackVector: input rank " << rank << " is outside of the " << B.size() << " alignments of the input" << std::endl;
		se.finish();
		throw se;
	}
}

void tarvic::alnio::DupSetCallbackVector::operator()(ReadEnds const & r)
{
	// Both ranks are checked before anything is changed, so a record with a bad second rank leaves
	// bits and counters as they were.
	checkRank(r.getRead1IndexInFile());
	if (r.isPaired())
		checkRank(r.getRead2IndexInFile());

	B.set(r.getRead1IndexInFile(), true);
	DuplicationMetrics & M = metrics[static_cast<uint16_t>(r.getLibraryId())];
	if (r.isPaired())
	{
		B.set(r.getRead2IndexInFile(), true);
		M.readpairduplicates += 1;
	}
	else
	{
		M.unpaireddups += 1;
	}
}

uint64_t tarvic::alnio::DupSetCallbackVector::getNumDups() const
{
	// the bits past size() are never set, so counting whole words counts the set ranks
	uint64_t c = 0;
	uint64_t const * W = B.getWords();
	for (uint64_t i = 0; i < B.wordCount(); ++i)
		c += std::popcount(W[i]);
	return c;
}

void tarvic::alnio::DupSetCallbackVector::addOpticalDuplicates(uint64_t const library, uint64_t const count)
{
	metrics[library].opticalduplicates += count;
}

void tarvic::alnio::DupSetCallbackVector::addAll(DupSetCallbackVector const & o)
{
	// Equal sizes are required because the loop below walks both word arrays with one index.
	if (o.B.size() != B.size())
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "DupSetCallbackVector::addAll: sets of " << B.size() << " and " << o.B.size() << " ranks" << std::endl;
		se.finish();
		throw se;
	}
	// Ranks marked in both sets merge into one bit, whereas the counters add up: 0101 and 0011
	// give 0111, three marked ranks from four markings.
	uint64_t * const w = B.getWords();
	uint64_t const * const ow = o.B.getWords();
	for (uint64_t i = 0; i < B.wordCount(); ++i)
		w[i] |= ow[i];
	for (auto const & E : o.metrics)
	{
		DuplicationMetrics & M = metrics[E.first];
		M.unpaireddups += E.second.unpaireddups;
		M.readpairduplicates += E.second.readpairduplicates;
		M.opticalduplicates += E.second.opticalduplicates;
	}
}

bool tarvic::alnio::DupSetCallbackVector::isMarked(uint64_t const rank) const
{
	checkRank(rank);
	return B.get(rank);
}
