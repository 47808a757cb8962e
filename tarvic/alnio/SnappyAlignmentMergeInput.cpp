/*
 * Performs a k-way merge over runs of records that are each already sorted. Run i owns streams[i],
 * algns[i] and runs[i], and Q holds the indices of runs with a loaded record. The constructor
 * loads one record per run, then each readAlignment hands out the top one and refills from the
 * same run.
 */
#include <tarvic/alnio/SnappyAlignmentMergeInput.hpp>
#include <tarvic/alnio/BamAlignmentDecoder.hpp>

#include <iostream>

// Dropping zero counts matters because the constructor reads a first record from each run kept.
// Run numbers in error messages count only the kept runs: with counts 5, 0, 2, run 1 is the third
// one passed in.
std::vector< std::pair<uint64_t, uint64_t> > tarvic::alnio::SnappyAlignmentMergeInput::nonEmpty(std::vector< std::pair<uint64_t, uint64_t> > const & runs)
{
	std::vector< std::pair<uint64_t, uint64_t> > R;
	for (auto const & P : runs)
		if (P.second)
			R.push_back(P);
	return R;
}

// Initialisation follows the member order in the struct: algns needs the size of runs, and
// heapcomp takes algns.data(), so algns must not be reallocated afterwards.
tarvic::alnio::SnappyAlignmentMergeInput::SnappyAlignmentMergeInput(std::vector< std::pair<uint64_t, uint64_t> > const & rruns, std::string const & filename)
: sharedInput(), runs(nonEmpty(rruns)), streams(), algns(runs.size()), namecomp(), heapcomp(namecomp, algns.data()), Q(heapcomp)
{
	try
	{
		for (auto const & P : runs)
			streams.emplace_back(new tarvic::lz::SnappyOffsetFileInputStream(filename, P.first));
	}
	catch (tarvic::exception::TarvicException const &)
	{
		std::cerr << "[V] failed to open a file handle for each single collation block, trying to merge through a single file handle" << std::endl;
		// Drops the streams opened before the failure, so that streams[i] again belongs to
		// runs[i].
		streams.clear();
		sharedInput.reset(new tarvic::aio::InputStreamInstance(filename));
		for (auto const & P : runs)
			streams.emplace_back(new tarvic::lz::SnappyOffsetFileInputStream(*sharedInput, P.first));
	}

	for (uint64_t i = 0; i < runs.size(); ++i)
	{
		readRecord(i);
		Q.push(i);
	}
}

void tarvic::alnio::SnappyAlignmentMergeInput::readRecord(uint64_t const i)
{
	bool const ok = BamAlignmentDecoder::readAlignmentGz(*streams[i], algns[i], nullptr, false);
	if (!ok)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "SnappyAlignmentMergeInput: collation run " << i << " ended " << runs[i].second << " records before its recorded end" << std::endl;
		se.finish();
		throw se;
	}
	// The fixed 32 bytes are checked before the name length is read from them; a length of 40 with
	// a 10-byte name fails, as 42 are needed.
	BamAlignment const & A = algns[i];
	// the name comparator reads the name in place: a damaged temporary file must not lead it
	// outside the record
	if (A.recordLength < 32 || A.recordLength < 32ull + A.getLReadName())
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "SnappyAlignmentMergeInput: damaged record of length " << A.recordLength << " in collation run " << i << std::endl;
		se.finish();
		throw se;
	}
	// From here on the count means records still unread, excluding the one in algns[i].
	runs[i].second -= 1;
}

bool tarvic::alnio::SnappyAlignmentMergeInput::readAlignment(BamAlignment & out)
{
	if (Q.empty())
		return false;
	uint64_t const i = Q.top();
	// The index leaves the heap before its record changes, since the heap orders indices by the
	// records in algns.
	Q.pop();
	out.swap(algns[i]);
	// A run of 3 records has 2 left after construction, so it is refilled twice and then stays out
	// of Q.
	if (runs[i].second)
	{
		readRecord(i);
		Q.push(i);
	}
	return true;
}
