/*
 * Exercises the buffer that takes records spilled from the collation, and the merge that later
 * reads them back from disk. Records are written into a bounded buffer; a flush sorts them, holds
 * complete pairs back in memory and appends the rest to one temporary file as a run, noted as a
 * file offset and a record count. Held pairs can be drained by the caller, and constructMergeInput
 * turns whatever is left into one name-ordered stream. Callers must ask needFlush before they
 * write an entry. The later tests cover the temporary file itself, a shortage of file descriptors
 * and a run with fewer records than its count claims.
 */
#include "CollationTestSupport.hpp"

#include <tarvic/alnio/BamAlignmentSortingCircularHashEntryOverflow.hpp>
#include <tarvic/alnio/SnappyAlignmentMergeInput.hpp>
#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/lz/SnappyOffsetFileInputStream.hpp>
#include <tarvic/alnio/StrCmpNum.hpp>

#include <gtest/gtest.h>
#include <fstream>
#include <random>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow;
using tarvic::alnio::SnappyAlignmentMergeInput;
using namespace orvanetest;

namespace
{
	// Stores one whole record in a single piece. If the buffer has no room, the assertion ends
	// this helper before the write, but the calling test goes on.
	void put(BamAlignmentSortingCircularHashEntryOverflow & O, BamAlignment const & A)
	{
		ASSERT_FALSE(O.needFlush(A.recordLength, true));
		O.write(A.D(), A.recordLength, true, A.recordLength);
	}

	// Reads n records starting at a run's offset, which is the form in which getRuns describes a
	// run.
	std::vector<std::string> readRun(std::string const & file, uint64_t const start, uint64_t const n)
	{
		tarvic::lz::SnappyOffsetFileInputStream in(file, start);
		std::vector<std::string> V;
		BamAlignment A;
		for (uint64_t i = 0; i < n; ++i)
		{
			EXPECT_TRUE(tarvic::alnio::BamAlignmentDecoder::readAlignmentGz(in, A, nullptr, false));
			V.push_back(recordId(A));
		}
		return V;
	}

	std::vector<std::string> drainKept(BamAlignmentSortingCircularHashEntryOverflow & O)
	{
		std::vector<std::string> V;
		uint8_t const * p = nullptr;
		uint64_t n = 0;
		// Each successful call hands out one held record and uses it up, so a second drain returns
		// just what later flushes have kept.
		while (O.getFlushBufEntry(p, n))
		{
			BamAlignment A;
			// The bytes are copied into an array of the record's own, so recordId does not work on
			// the overflow's buffer.
			A.data = BamAlignment::D_array_type(n, false);
			std::copy(p, p + n, A.data.begin());
			A.recordLength = n;
			V.push_back(recordId(A));
		}
		return V;
	}
}

TEST(BamAlignmentSortingCircularHashEntryOverflow, SpaceAccounting)
{
	ScratchDir dir;
	BamAlignmentSortingCircularHashEntryOverflow O(dir("tmp"), 100);
	BamAlignment const A = makeRead("a", 0x41, 1); // 32 + 2 + 4 + 3 + 5 = 46 bytes
	ASSERT_EQ(A.recordLength, 46u);
	// 104 bytes of buffer: one entry takes 46 + 12
	EXPECT_FALSE(O.needFlush(46, true));
	// The third argument marks the first piece of an entry, and the last one gives the full size
	// in both calls, so space for all 46 bytes can be claimed at once.
	O.write(A.D(), 20, true, 46); // an entry arriving in two pieces
	O.write(A.D() + 20, 26, false, 46);
	EXPECT_EQ(O.getNumEntries(), 1u);
	EXPECT_EQ(O.getLength(0), 46u);
	// 104 - 58 = 46 left: a second entry of 46 needs 58
	EXPECT_TRUE(O.needFlush(46, true));
	// 34 + 12 = 46 bytes is exactly the room left, so an exact fit needs no flush.
	EXPECT_FALSE(O.needFlush(34, true));
	try
	{
		// Writing although needFlush said true must throw and leave the stored entry intact, which
		// the flush below confirms.
		O.write(A.D(), 46, true, 46);
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_STREQ(ex.what(), "BamAlignmentSortingCircularHashEntryOverflow::write(): need flush for 46 bytes.\n");
	}
	O.flush();
	ASSERT_EQ(O.getRuns().size(), 1u);
	EXPECT_EQ(readRun(dir("tmp"), O.getRuns()[0].first, 1), std::vector<std::string>{recordId(A)});
	// A record without its mate is not held back, and after the flush the whole buffer is
	// available again.
	EXPECT_TRUE(drainKept(O).empty());
	EXPECT_FALSE(O.needFlush(46, true));

	// an empty buffer that cannot take a record says so
	BamAlignmentSortingCircularHashEntryOverflow S(dir("small"), 50);
	try
	{
		// 50 rounds up to 56 bytes, but the record needs 46 + 12 = 58. Flushing an empty buffer
		// could never help, so this throws instead of returning true.
		S.needFlush(46, true);
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		// both sizes are named: the record's need and the list's room (50 rounded to words)
		EXPECT_STREQ(ex.what(), "tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::needFlush(): buffer is too small for single alignment: "
			"an alignment of 46 bytes needs 58 bytes, the list (collistsize) holds 56 bytes.\n");
	}
}

TEST(BamAlignmentSortingCircularHashEntryOverflow, FlushKeepsPairsAndWritesSortedRuns)
{
	ScratchDir dir;
	BamAlignmentSortingCircularHashEntryOverflow O(dir("tmp"), 1 << 16);
	std::vector<BamAlignment> V;
	V.push_back(makeRead("n10", 0x81, 1));
	V.push_back(makeRead("n2", 0x41, 2));
	V.push_back(makeRead("n10", 0x41, 3));
	V.push_back(makeRead("n1", 0x41, 4));
	V.push_back(makeRead("n3", 0x41, 5));
	V.push_back(makeRead("n3", 0x41, 6)); // two read 1: no pair
	for (auto const & A : V)
		put(O, A);
	O.flush();
	// the pair n10 is kept, read 1 first; the rest forms one run in name order
	EXPECT_EQ(drainKept(O), (std::vector<std::string>{recordId(V[2]), recordId(V[0])}));
	ASSERT_EQ(O.getRuns().size(), 1u);
	EXPECT_EQ(O.getRuns()[0].first, 0u);
	ASSERT_EQ(O.getRuns()[0].second, 4u);
	std::vector<std::string> const run = readRun(dir("tmp"), 0, 4);
	EXPECT_EQ(run[0], recordId(V[3]));
	EXPECT_EQ(run[1], recordId(V[1]));
	// The two n3 records compare as equal, so their order within the run is not fixed and just the
	// name is checked.
	EXPECT_EQ(run[2].substr(0, 3), "n3/");
	EXPECT_EQ(run[3].substr(0, 3), "n3/");

	// a flush that only keeps pairs adds no run
	put(O, makeRead("p", 0x81, 7));
	put(O, makeRead("p", 0x41, 8));
	O.flush();
	EXPECT_EQ(O.getRuns().size(), 1u);
	EXPECT_EQ(drainKept(O).size(), 2u);

	// a second run starts where the first ended, and the merge reads both in name order
	put(O, makeRead("n2", 0x81, 9));
	put(O, makeRead("n0", 0x41, 10));
	O.flush();
	ASSERT_EQ(O.getRuns().size(), 2u);
	// Both runs share one file, so the second offset lies behind the data of the first.
	EXPECT_GT(O.getRuns()[1].first, 0u);
	// This record is never flushed explicitly; constructMergeInput has to include what is still in
	// the buffer.
	put(O, makeRead("n4", 0x41, 11));
	SnappyAlignmentMergeInput::unique_ptr_type M = O.constructMergeInput();
	std::vector<std::string> merged;
	BamAlignment A;
	while (M->readAlignment(A))
		merged.push_back(std::string(A.getName()) + "/" + std::to_string(A.getFlags()));
	// 65 is 0x41 and 129 is 0x81. The seven records are four from the first run, two from the
	// second and the buffered n4. The pairs n10 and p are absent because they were drained
	// earlier. The two n2 records come from different runs and meet here, read 1 first.
	std::vector<std::string> const want = {"n0/65", "n1/65", "n2/65", "n2/129", "n3/65", "n3/65", "n4/65"};
	EXPECT_EQ(merged, want);
}

TEST(BamAlignmentSortingCircularHashEntryOverflow, KeptPairsAreNotLostAtMergeConstruction)
{
	ScratchDir dir;
	BamAlignmentSortingCircularHashEntryOverflow O(dir("tmp"), 1 << 16);
	put(O, makeRead("k", 0x41, 1));
	put(O, makeRead("k", 0x81, 2));
	put(O, makeRead("z", 0x41, 3));
	O.flush();
	// The k pair is held in memory and z is on disk. Nobody drained the pair, so the merge must
	// deliver it as well.
	SnappyAlignmentMergeInput::unique_ptr_type M = O.constructMergeInput();
	std::vector<std::string> merged;
	BamAlignment A;
	while (M->readAlignment(A))
		merged.push_back(A.getName());
	EXPECT_EQ(merged, (std::vector<std::string>{"k", "k", "z"}));
}

// the run file is registered as a temporary file before it is created: a symbolic link left at
// its name is replaced, never followed
TEST(BamAlignmentSortingCircularHashEntryOverflow, TemporaryFileIsRegisteredAndCreatedFresh)
{
	ScratchDir dir;
	std::ofstream(dir("victim")) << "keep";
	ASSERT_EQ(symlink(dir("victim").c_str(), dir("tmp").c_str()), 0);
	{
		// The inner scope ends the object before the checks, so they look at the finished state on
		// disk.
		BamAlignmentSortingCircularHashEntryOverflow O(dir("tmp"), 1024);
		put(O, makeRead("a", 0x41, 1));
		O.flush();
	}
	std::ifstream in(dir("victim"));
	std::string s;
	in >> s;
	EXPECT_EQ(s, "keep");
	struct stat st;
	// lstat examines the name itself; stat would follow a link and report a regular file even if
	// the link were still there.
	ASSERT_EQ(lstat(dir("tmp").c_str(), &st), 0);
	EXPECT_TRUE(S_ISREG(st.st_mode));
}

namespace
{
	// writes runs of random names through the overflow and returns the merge order
	std::vector<std::string> mergeRandomRuns(std::string const & file, unsigned int const nruns, std::vector<std::string> & all)
	{
		// The seed is the same in every call, so two calls write the same names and their merge
		// orders can be compared directly.
		std::mt19937 rng(5);
		BamAlignmentSortingCircularHashEntryOverflow O(file, 1 << 16);
		for (unsigned int r = 0; r < nruns; ++r)
		{
			for (unsigned int i = 0; i < 5; ++i)
			{
				std::string const name = "m" + std::to_string(rng() % 100000);
				all.push_back(name);
				// All records are read 1, so even a repeated name forms no pair and every record
				// ends up in a run.
				put(O, makeRead(name, 0x41, static_cast<int32_t>(r)));
			}
			O.flush();
		}
		SnappyAlignmentMergeInput::unique_ptr_type M = O.constructMergeInput();
		std::vector<std::string> merged;
		BamAlignment A;
		while (M->readAlignment(A))
			merged.push_back(A.getName());
		return merged;
	}
}

TEST(SnappyAlignmentMergeInput, FallsBackToOneSharedHandle)
{
#if defined(__SANITIZE_ADDRESS__)
	// the sanitizers' own checks open pipes; with every descriptor taken they report false errors
	GTEST_SKIP() << "needs a build without sanitizers";
#endif
	ScratchDir dir;
	std::vector<std::string> all1, all2;
	// This reference merge has to run before the descriptor limit is lowered.
	std::vector<std::string> const normal = mergeRandomRuns(dir("a"), 60, all1);

	struct rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
	// descriptors get the lowest free numbers: allow only 20 free ones below the limit
	int limit = 0;
	// fcntl fails on a number that is not open, which marks it as free. If 0 to 4 were open, the
	// 20 free numbers would be 5 to 24 and the limit 25. With 60 runs, one handle for each cannot
	// be had.
	for (int fd = 0, freeSlots = 0; freeSlots < 20; ++fd)
		if (fcntl(fd, F_GETFD) == -1)
		{
			++freeSlots;
			limit = fd + 1;
		}
	struct rlimit low = old;
	// Just the soft limit changes, so the process may raise it back afterwards.
	low.rlim_cur = limit;
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
	testing::internal::CaptureStderr();
	std::vector<std::string> shared;
	try
	{
		shared = mergeRandomRuns(dir("b"), 60, all2);
	}
	catch (...)
	{
		// The limit belongs to the whole process, so it is restored on the error path too, or
		// later tests would run short of descriptors.
		setrlimit(RLIMIT_NOFILE, &old);
		throw;
	}
	setrlimit(RLIMIT_NOFILE, &old);
	std::string const err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "[V] failed to open a file handle for each single collation block, trying to merge through a single file handle\n");
	EXPECT_EQ(shared, normal);
	// Sorting the plain names with the same numeric comparison gives an expected order that does
	// not depend on runs or merging.
	std::sort(all1.begin(), all1.end(), [](std::string const & a, std::string const & b) { return tarvic::alnio::StrCmpNum::strcmpnum(a.c_str(), b.c_str()) < 0; });
	EXPECT_EQ(normal, all1);
}

TEST(SnappyAlignmentMergeInput, RunShorterThanItsCountIsAnError)
{
	ScratchDir dir;
	std::vector< std::pair<uint64_t, uint64_t> > runs;
	{
		BamAlignmentSortingCircularHashEntryOverflow O(dir("tmp"), 1 << 16);
		put(O, makeRead("a", 0x41, 1));
		put(O, makeRead("b", 0x41, 1));
		O.flush();
		// The list is copied while the overflow exists, because the merge below is built from the
		// list and the file alone.
		runs = O.getRuns();
		O.constructMergeInput();
	}
	ASSERT_EQ(runs.size(), 1u);
	// The run really holds two records; the count now promises a third.
	runs[0].second = 3;
	SnappyAlignmentMergeInput::unique_ptr_type M = SnappyAlignmentMergeInput::construct(runs, dir("tmp"));
	BamAlignment A;
	EXPECT_TRUE(M->readAlignment(A));
	// Both reads share one block because the error may surface when the second record is returned,
	// if the merge reads ahead, or when the third is asked for.
	EXPECT_THROW({ M->readAlignment(A); M->readAlignment(A); }, tarvic::exception::TarvicException);

	// runs without records are skipped; no runs give an empty merge
	SnappyAlignmentMergeInput::unique_ptr_type E = SnappyAlignmentMergeInput::construct({{0, 0}}, dir("tmp"));
	EXPECT_FALSE(E->readAlignment(A));
}
