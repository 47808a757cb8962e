/*
 * Checks an external sort of serialised records: put collects records in a buffer, full buffers go
 * to a file as sorted blocks, and a merger reads the blocks back in order. When there are more
 * blocks than the merge fan allows, pre-merge steps reduce them first. The tests compare results
 * with in-memory sorts and pin down block layout, step counts, refused sizes and error handling.
 * Several also list the scratch directory to see that no temporary file is left after success,
 * failure or an interrupt.
 */
#include <tarvic/sorting/SerialisingSortingBufferedOutputFile.hpp>
#include "SortTestSupport.hpp"
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <csignal>
#include <sstream>
#include <unistd.h>

using tarvic::sorting::SerialisingSortingBufferedOutputFile;
using sorttest::Rec;
using sorttest::KeyOnly;
using sorttest::ScratchDir;

namespace
{
	std::vector<Rec> randomRecs(uint64_t const n, uint32_t const keyrange, uint64_t const maxpayload, uint32_t const seed)
	{
		std::mt19937 rng(seed);
		std::vector<Rec> V;
		for (uint64_t i = 0; i < n; ++i)
		{
			// Lengths run from 0 to maxpayload inclusive, so empty payloads occur too.
			std::string p(rng() % (maxpayload + 1), 'a');
			for (auto & c : p)
				c = static_cast<char>('a' + rng() % 26);
			V.push_back(Rec(rng() % keyrange, p));
		}
		return V;
	}

	void writeRecs(std::string const & name, std::vector<Rec> const & V)
	{
		// The stream closes at the end of the function, so the file is complete when a caller
		// opens it.
		std::ofstream out(name, std::ios::binary);
		for (auto const & r : V)
			r.serialise(out);
	}

	// every record of a file of serialised records; a cut record fails the test
	std::vector<Rec> readRecs(std::string const & name)
	{
		std::ifstream in(name, std::ios::binary);
		std::vector<Rec> got;
		Rec r;
		// peek tells a clean end from a cut record: at a record boundary it meets the end of the
		// file, while a partial record still has bytes and then fails in deserialise.
		while (in.peek() != EOF)
		{
			r.deserialise(in);
			EXPECT_TRUE(in) << name;
			// EXPECT_TRUE does not leave the function, so this break keeps a half-read record out
			// of the result.
			if (!in)
				break;
			got.push_back(r);
		}
		return got;
	}

	template<typename order_type>
	std::vector<Rec> sortThroughFile(std::string const & fn, std::vector<Rec> const & in, uint64_t const bufsize, uint64_t const threads,
		uint64_t const back = 1024, uint64_t const maxfan = 16, std::ostream * verb = nullptr)
	{
		// S is declared before the merger and therefore destroyed after it, so the sort file's
		// owner outlives the reading.
		SerialisingSortingBufferedOutputFile<Rec, order_type> S(fn, bufsize, threads);
		for (auto const & r : in)
			S.put(r);
		auto M = S.getMerger(back, maxfan, verb ? 1 : 0, verb);
		std::vector<Rec> out;
		Rec r;
		while (M->getNext(r))
			out.push_back(r);
		return out;
	}

	// fixed records of 13 serialised bytes: 22 bytes each in the buffer, 10 per 220-byte buffer
	std::vector<Rec> fixedRecs(uint64_t const n, uint32_t const key)
	{
		std::vector<Rec> V;
		for (uint64_t i = 0; i < n; ++i)
		{
			// Zero padding to five digits gives every payload the same size up to index 99999,
			// which keeps the number of records per block constant, and the payload can be turned
			// back into the input index.
			std::ostringstream o;
			o.width(5);
			o.fill('0');
			o << i;
			V.push_back(Rec(key, o.str()));
		}
		return V;
	}
}

TEST(SerialisingSortingBufferedOutputFile, EqualsStableSortForThreadsAndBufferSizes)
{
	ScratchDir D;
	struct Case { uint64_t n; uint32_t keys; uint64_t payload; uint64_t bufsize; uint64_t back; };
	// The cases reach from no record at all to a 100-byte buffer with payloads of up to 200 bytes,
	// where single records exceed the buffer, and to a buffer far larger than all 5000 short
	// records together.
	Case const cases[] = {
		{ 0, 10, 5, 1024, 16 }, { 1, 10, 5, 1024, 16 }, { 2000, 50, 40, 1024, 7 },
		{ 2000, 1000000, 200, 100, 1 }, { 5000, 3, 3, 1u << 20, 1024 }, { 3000, 20, 500, 4096, 3 }
	};
	for (auto const & C : cases)
		for (uint64_t t : { 1, 2, 7 })
		{
			std::vector<Rec> const in = randomRecs(C.n, C.keys, C.payload, static_cast<uint32_t>(C.n + t));
			std::vector<Rec> expected = in;
			std::stable_sort(expected.begin(), expected.end());
			std::vector<Rec> const out = sortThroughFile<std::less<Rec> >(D("sort"), in, C.bufsize, t, C.back);
			EXPECT_EQ(out, expected) << "n=" << C.n << " bufsize=" << C.bufsize << " threads=" << t;
		}
}

TEST(SerialisingSortingBufferedOutputFile, PreMergeStepsAndBlockOrderOfEqualRecords)
{
	ScratchDir D;
	struct Case { uint64_t blocks; uint64_t maxfan; std::string verbose; };
	// Each step merges groups of maxfan blocks, so the count becomes the quotient rounded up,
	// until it is at most maxfan. With a fan of 3, 10 blocks become 4 and then 2; with 16, 257
	// become 17 and then 2. Exactly 16 blocks need no step.
	Case const cases[] = {
		{ 0, 16, "[V] pre merging 0 blocks, maxfan is 16\n" },
		{ 16, 16, "[V] pre merging 16 blocks, maxfan is 16\n" },
		{ 17, 16, "[V] pre merging 17 blocks, maxfan is 16\n[V] pre merged 17 to 2\n" },
		{ 40, 16, "[V] pre merging 40 blocks, maxfan is 16\n[V] pre merged 40 to 3\n" },
		{ 257, 16, "[V] pre merging 257 blocks, maxfan is 16\n[V] pre merged 257 to 17\n[V] pre merged 17 to 2\n" },
		{ 10, 3, "[V] pre merging 10 blocks, maxfan is 3\n[V] pre merged 10 to 4\n[V] pre merged 4 to 2\n" },
		{ 10, 2, "[V] pre merging 10 blocks, maxfan is 2\n[V] pre merged 10 to 5\n[V] pre merged 5 to 3\n[V] pre merged 3 to 2\n" },
	};
	for (auto const & C : cases)
	{
		// all keys equal: blocks of 10 must come back in block order
		std::vector<Rec> const in = fixedRecs(C.blocks * 10, 7);
		std::ostringstream verb;
		std::vector<Rec> const out = sortThroughFile<KeyOnly>(D("sort"), in, 220, 1, 4, C.maxfan, &verb);
		EXPECT_EQ(verb.str(), C.verbose);
		ASSERT_EQ(out.size(), in.size());
		// Sorting copies shows that no record was lost or doubled. The loop below then checks only
		// the block number, payload / 10, so the order of equal records inside one block stays
		// open.
		std::vector<Rec> a = in, b = out;
		std::sort(a.begin(), a.end());
		std::sort(b.begin(), b.end());
		EXPECT_EQ(a, b);
		for (uint64_t i = 0; i < out.size(); ++i)
			EXPECT_EQ(std::stoul(out[i].payload) / 10, i / 10) << "blocks=" << C.blocks << " i=" << i;
	}
	// the merge file never outlives a merge step
	for (auto const & f : D.files())
		EXPECT_EQ(f, "sort");
}

TEST(SerialisingSortingBufferedOutputFile, RecordLargerThanBufferStartsABlockOfTheGrownBuffer)
{
	std::ostringstream file;
	KeyOnly order;
	tarvic::aio::SerialisingSortingBufferedOutput<Rec, KeyOnly> W(file, 64, order, 1);
	W.put(Rec(3, "x"));
	W.put(Rec(1, "y"));
	// 308 bytes do not fit 64: the two records above are written, the buffer grows to 512
	W.put(Rec(2, std::string(300, 'z')));
	W.put(Rec(0, "w"));
	// The last block is still in memory until flush, and neither the block list nor the file would
	// contain it.
	W.flush();
	typedef tarvic::aio::SerialisingSortingBufferedOutput<Rec, KeyOnly>::BlockDescriptor BD;
	// A descriptor holds the record count and the byte offset. A one-letter record takes 9 bytes
	// (4 for the key, 4 for the length, 1 for the payload), so the second block starts at 2 * 9 =
	// 18.
	std::vector<BD> const expected = { BD(2, 0), BD(2, 18) };
	EXPECT_EQ(W.getBlockSizes(), expected);
	std::string const s = file.str();
	ASSERT_EQ(s.size(), 18u + 9u + 308u);
	std::vector<int> keys;
	for (uint64_t off : { 0, 9, 18, 27 })
		keys.push_back(s[off + 3]);
	// Keys are stored with the high byte first, so offset 3 of a record holds its small key. Each
	// block is sorted by itself: 1, 3 in the first and 0, 2 in the second, with the large record
	// last at offset 27.
	EXPECT_EQ(keys, (std::vector<int>{ 1, 3, 0, 2 }));
}

TEST(SerialisingSortingBufferedOutputFile, SizesThatHoldNoRecordAreRefused)
{
	ScratchDir D;
	std::ostringstream file;
	KeyOnly order;
	// The extra parentheses keep the comma between the template arguments from splitting the macro
	// argument.
	EXPECT_THROW((tarvic::aio::SerialisingBuffer<Rec, KeyOnly>(file, 0, order, 1)), tarvic::exception::TarvicException);
	EXPECT_THROW((tarvic::aio::SerialisingBuffer<Rec, KeyOnly>(file, 15, order, 1)), tarvic::exception::TarvicException);
	SerialisingSortingBufferedOutputFile<Rec, KeyOnly> S(D("sort"), 16, 1);
	S.put(Rec(1, "abc"));
	EXPECT_THROW(S.getMerger(0, 16), tarvic::exception::TarvicException);
	// A fan of 1 could never reduce the number of blocks. Both refused calls must leave the object
	// usable, because the next one, with the smallest accepted values, still has to deliver the
	// record.
	EXPECT_THROW(S.getMerger(16, 1), tarvic::exception::TarvicException);
	auto M = S.getMerger(1, 2);
	Rec r;
	ASSERT_TRUE(M->getNext(r));
	EXPECT_EQ(r, Rec(1, "abc"));
	EXPECT_FALSE(M->getNext(r));
}

TEST(SerialisingSortingBufferedOutputFile, ReduceSortsSeveralFilesAndLeavesNoTemporaryFile)
{
	ScratchDir D;
	std::vector<Rec> all;
	std::vector<std::string> inputs;
	for (int f = 0; f < 3; ++f)
	{
		std::vector<Rec> const part = randomRecs(700 + f * 100, 100, 30, 100 + f);
		// The stream is local to the loop body, so each input is closed before reduce reads it.
		std::ofstream out(D("in" + std::to_string(f)), std::ios::binary);
		for (auto const & r : part)
			r.serialise(out);
		all.insert(all.end(), part.begin(), part.end());
		inputs.push_back(D("in" + std::to_string(f)));
	}
	SerialisingSortingBufferedOutputFile<Rec>::reduce(inputs, D("out"), 512, 8, 4, 2, 0, nullptr);
	std::sort(all.begin(), all.end());
	EXPECT_EQ(readRecs(D("out")), all);
	std::vector<std::string> files = D.files();
	// A directory listing has no defined order, hence the sort before the comparison.
	std::sort(files.begin(), files.end());
	EXPECT_EQ(files, (std::vector<std::string>{ "in0", "in1", "in2", "out" }));
}

TEST(SerialisingSortingBufferedOutputFile, ReduceOfCutInputFailsAndLeavesNoTemporaryFile)
{
	ScratchDir D;
	{
		std::ofstream out(D("in"), std::ios::binary);
		Rec(5, "hello").serialise(out);
		Rec(6, "world").serialise(out);
		// The length is passed explicitly because the data contains zero bytes. The header
		// announces a payload of 9 bytes, but only 2 follow.
		out.write("\0\0\0\1\0\0\0\x09xy", 10); // payload cut short
	}
	try
	{
		SerialisingSortingBufferedOutputFile<Rec>::reduce({ D("in") }, D("out"), 64, 8, 4, 1, 0, nullptr);
		FAIL() << "no error";
	}
	catch (tarvic::exception::TarvicException const & e)
	{
		// The message has to name the input, which matters when reduce is given several.
		EXPECT_NE(std::string(e.what()).find("failed to read record from " + D("in")), std::string::npos) << e.what();
	}
	// Only the input may remain: no temporary file and no partial output.
	for (auto const & f : D.files())
		EXPECT_EQ(f, "in");
	EXPECT_THROW(SerialisingSortingBufferedOutputFile<Rec>::reduce({ D("missing") }, D("out"), 64, 8, 4, 1, 0, nullptr), tarvic::exception::TarvicException);
}

TEST(SerialisingSortingBufferedOutputFileDeathTest, InterruptRemovesTemporaryFiles)
{
	// The threadsafe style runs the test binary anew for the child instead of only forking, so
	// threads started by earlier tests cannot disturb it.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	ScratchDir D;
	std::string const fn = D("sort");
	auto run = [&]()
	{
		SerialisingSortingBufferedOutputFile<Rec, KeyOnly> S(fn, 64, 1);
		for (auto const & r : fixedRecs(200, 3))
			S.put(r);
		// the sort file and a merge file exist while the merge runs
		S.SSBO->flush();
		// The order matters: the sorter first hands its buffered records to the stream, then the
		// stream pushes them to the file.
		S.OSI->flush();
		std::unique_ptr<std::ostream> merge(tarvic::sorting::SortIo::openOutput(fn + "_merge"));
		(*merge) << "partial";
		merge->flush();
		if (::access(fn.c_str(), F_OK) == 0 && ::access((fn + "_merge").c_str(), F_OK) == 0)
			::raise(SIGINT);
		// Reached if one of the two files does not exist or the signal does not end the process;
		// the exit code then fails the test instead of letting it pass without anything to clean
		// up.
		std::exit(3);
	};
	// The process must still die of SIGINT itself, so a cleanup that finished with an ordinary
	// exit would not do.
	EXPECT_EXIT(run(), testing::KilledBySignal(SIGINT), "");
	EXPECT_TRUE(D.files().empty());
}

TEST(SerialisingSortingBufferedOutputFile, WriteSortedFromMemoryOrThroughTheMerger)
{
	ScratchDir D;
	// a buffer that holds them all (written straight from memory) and one that spills blocks
	for (uint64_t bufsize : { uint64_t(1) << 20, uint64_t(300) })
		for (uint64_t n : { 0, 1, 1500 })
		{
			SCOPED_TRACE("bufsize " + std::to_string(bufsize) + ", " + std::to_string(n) + " records");
			std::vector<Rec> const in = randomRecs(n, 40, 20, static_cast<uint32_t>(n + bufsize));
			std::vector<Rec> expected = in;
			std::stable_sort(expected.begin(), expected.end());
			std::string bytes;
			// The expected output is the plain concatenation of the serialised records, without
			// any header or block information.
			for (auto const & r : expected)
			{
				std::ostringstream o;
				r.serialise(o);
				bytes += o.str();
			}

			SerialisingSortingBufferedOutputFile<Rec> S(D("sort"), bufsize, 1);
			for (auto const & r : in)
				S.put(r);
			std::ostringstream out;
			S.writeSorted(out, 8, 4);
			// EXPECT_TRUE on the comparison avoids printing the whole binary output on a mismatch.
			EXPECT_TRUE(out.str() == bytes);
			std::ostringstream again;
			// The sorted output can be written once only; a second call is an error, even when
			// there were no records.
			EXPECT_THROW(S.writeSorted(again), tarvic::exception::TarvicException);
		}

	// a failing output is an error
	SerialisingSortingBufferedOutputFile<Rec> S(D("sort"), 1 << 20, 1);
	S.put(Rec(1, "x"));
	std::ostringstream bad;
	// The stream is already bad before the call, so its state has to be turned into an exception
	// rather than a silently lost output.
	bad.setstate(std::ios::badbit);
	EXPECT_THROW(S.writeSorted(bad), tarvic::exception::TarvicException);
}

TEST(SerialisingSortingBufferedOutputFile, RecordsPerRunGivesRunsOfThatManyRecords)
{
	// records of very different sizes: runs are cut by count, never by bytes
	struct Case { uint64_t records; uint64_t perrun; uint64_t maxpayload; };
	// 11 records at 5 per run give runs of 5, 5 and 1. With payloads of up to 100000 bytes the
	// 64-byte buffer has to grow many times without ending a run early.
	Case const cases[] = { { 0, 5, 10 }, { 1, 5, 10 }, { 10, 5, 10 }, { 11, 5, 10 }, { 100, 7, 100000 }, { 300, 1, 3 } };
	for (auto const & C : cases)
	{
		SCOPED_TRACE(::testing::Message() << "records " << C.records << " per run " << C.perrun);
		std::vector<Rec> const in = randomRecs(C.records, 50, C.maxpayload, 7 + C.records);
		std::ostringstream file;
		KeyOnly order;
		tarvic::aio::SerialisingSortingBufferedOutput<Rec, KeyOnly> W(file, 64, order, 1, C.perrun);
		for (auto const & r : in)
			W.put(r);
		W.flush();
		auto const & B = W.getBlockSizes();
		// The quotient rounded up: 10 records make 2 runs, 11 make 3, and no records make no run
		// at all.
		ASSERT_EQ(B.size(), (C.records + C.perrun - 1) / C.perrun);
		for (uint64_t i = 0; i < B.size(); ++i)
			EXPECT_EQ(B[i].cnt, std::min(C.perrun, C.records - i * C.perrun)) << "run " << i;

		// every run is the sorted image of its slice of the input
		std::istringstream back(file.str());
		// Runs lie back to back in the file, so one stream reads them all in sequence without
		// seeking to their offsets.
		for (uint64_t i = 0; i < B.size(); ++i)
		{
			std::vector<Rec> slice(in.begin() + i * C.perrun, in.begin() + i * C.perrun + B[i].cnt);
			std::stable_sort(slice.begin(), slice.end(), KeyOnly());
			for (uint64_t j = 0; j < B[i].cnt; ++j)
			{
				Rec r;
				r.deserialise(back);
				ASSERT_TRUE(back);
				// Only keys are compared, since the order ignores the payload and records with
				// equal keys may differ in it.
				EXPECT_EQ(r.key, slice[j].key);
			}
		}
	}
	std::ostringstream file;
	ScratchDir D;
	typedef SerialisingSortingBufferedOutputFile<Rec> file_type;
	// RecordsPerRun is a type of its own, which keeps a record count apart from the buffer size in
	// bytes that the other constructor takes. A run of 0 records could never make progress and is
	// refused.
	EXPECT_THROW(file_type(D("zero"), file_type::RecordsPerRun(0), 1), tarvic::exception::TarvicException);
}

TEST(SerialisingSortingBufferedOutputFile, RecordsPerRunSortsThroughTheMerger)
{
	ScratchDir D;
	std::vector<Rec> in = randomRecs(2000, 300, 40, 99);
	typedef SerialisingSortingBufferedOutputFile<Rec> file_type;
	for (uint64_t const threads : { 1, 3 })
	{
		// 2000 records at 64 per run make 32 runs, the last with 16 records. With a fan of 4 they
		// need two pre-merge steps, 32 to 8 to 2.
		file_type S(D("sort"), file_type::RecordsPerRun(64), threads);
		for (auto const & r : in)
			S.put(r);
		auto M = S.getMerger(16, 4);
		std::vector<Rec> got;
		Rec r;
		while (M->getNext(r))
			got.push_back(r);
		std::vector<Rec> expected = in;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(got, expected) << "threads " << threads;
	}
}

TEST(SerialisingSortingBufferedOutputFile, SortInPlaceReplacesTheFile)
{
	ScratchDir D;
	typedef SerialisingSortingBufferedOutputFile<Rec> file_type;
	struct Case { uint64_t records; uint64_t perrun; };
	// 500 records fit one run of 1024, but at 7 per run they make 72 runs, the last with 3
	// records.
	Case const cases[] = { { 0, 4 }, { 1, 4 }, { 500, 1024 }, { 500, 7 } };
	for (auto const & C : cases)
	{
		SCOPED_TRACE(::testing::Message() << "records " << C.records << " per run " << C.perrun);
		std::vector<Rec> in = randomRecs(C.records, 1000, 20, 3 + C.records);
		writeRecs(D("depth"), in);
		file_type::sort(D("depth"), C.perrun, 8, 3);
		std::sort(in.begin(), in.end());
		EXPECT_EQ(readRecs(D("depth")), in);
		EXPECT_EQ(D.files(), (std::vector<std::string>{ "depth" }));
	}

	// a cut file fails, stays as it was and leaves no temporary file behind
	{
		std::ofstream out(D("cut"), std::ios::binary);
		Rec(5, "hello").serialise(out);
		out.write("\0\0\0\1\0\0\0\x09xy", 10);
	}
	std::ifstream before(D("cut"), std::ios::binary);
	// The parentheses around the first iterator keep this from being parsed as a function
	// declaration. The bytes are taken before the sort, for comparison afterwards.
	std::string const content((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
	// The error shows only after a good record has been read, so the input must not be replaced
	// until all of it was read.
	EXPECT_THROW(file_type::sort(D("cut"), 16), tarvic::exception::TarvicException);
	std::ifstream after(D("cut"), std::ios::binary);
	EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), content);
	std::vector<std::string> files = D.files();
	std::sort(files.begin(), files.end());
	EXPECT_EQ(files, (std::vector<std::string>{ "cut", "depth" }));
}
