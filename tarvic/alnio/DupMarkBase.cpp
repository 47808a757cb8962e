/*
 * Holds the two key tests and the decisions for one group at a time, without state between calls.
 * A caller cuts sorted records into groups with isDupPair() or isDupFrag(), then gives each
 * complete group to the matching marking function. That function reports the duplicates to the
 * callback and returns a count.
 */
#include <tarvic/alnio/DupMarkBase.hpp>

bool tarvic::alnio::DupMarkBase::isDupPair(ReadEndsBase const & a, ReadEndsBase const & b)
{
	return
		static_cast<uint16_t>(a.getLibraryId()) == static_cast<uint16_t>(b.getLibraryId()) &&
		a.getTagId() == b.getTagId() &&
		a.getRead1Sequence() == b.getRead1Sequence() &&
		a.getRead1Coordinate() == b.getRead1Coordinate() &&
		a.getOrientation() == b.getOrientation() &&
		a.getRead2Sequence() == b.getRead2Sequence() &&
		a.getRead2Coordinate() == b.getRead2Coordinate();
}

bool tarvic::alnio::DupMarkBase::isDupFrag(ReadEndsBase const & a, ReadEndsBase const & b)
{
	// Read 2 is left out, so single reads and ends of pairs at one position meet in one group,
	// which markDuplicateFrags() relies on.
	return
		a.getLibraryId() == b.getLibraryId() &&
		a.getTagId() == b.getTagId() &&
		a.getRead1Sequence() == b.getRead1Sequence() &&
		a.getRead1Coordinate() == b.getRead1Coordinate() &&
		a.getOrientation() == b.getOrientation();
}

uint64_t tarvic::alnio::DupMarkBase::markDuplicatePairsVector(
	std::vector<ReadEnds> & group, DupSetCallback & DSC,
	MarkOptical * MO, unsigned int const optminpixeldif)
{
	return markDuplicatePairs(group.begin(), group.end(), DSC, MO, optminpixeldif);
}

uint64_t tarvic::alnio::DupMarkBase::markDuplicatePairsVector(
	std::vector<ReadEnds> & group, DupSetCallback & DSC,
	MarkOptical * MO, MarkOpticalDistance * MOD, unsigned int const optminpixeldif)
{
	return markDuplicatePairs(group.begin(), group.end(), DSC, MO, MOD, optminpixeldif);
}

uint64_t tarvic::alnio::DupMarkBase::markDuplicateFrags(std::vector<ReadEnds> const & group, DupSetCallback & DSC)
{
	uint64_t const n = group.size();
	if (n < 2)
		return 0;

	bool havePaired = false;
	bool haveUnpaired = false;
	for (auto const & R : group)
	{
		if (R.isPaired())
			havePaired = true;
		else
			haveUnpaired = true;
	}

	// ends of mapped pairs were decided in the pair pass
	if (!haveUnpaired)
		return 0;

	// A paired record outranks the unpaired ones whatever the scores: with paired 10 and unpaired
	// 30, the unpaired one is marked.
	if (havePaired)
	{
		uint64_t marked = 0;
		for (auto const & R : group)
			if (!R.isPaired())
			{
				DSC(R);
				++marked;
			}
		return marked;
	}

	uint64_t best = 0;
	// The strict comparison keeps the earliest of equal scores: 20, 35, 35 keeps index 1 and marks
	// 0 and 2.
	for (uint64_t i = 1; i < n; ++i)
		if (group[i].getScore() > group[best].getScore())
			best = i;
	for (uint64_t i = 0; i < n; ++i)
		if (i != best)
			DSC(group[i]);
	return n - 1;
}
