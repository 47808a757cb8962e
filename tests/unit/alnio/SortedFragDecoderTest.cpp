#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/alnio/SortedFragDecoder.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include "../ExceptionMessage.hpp"
#include "../TempName.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using tarvic::alnio::ReadEnds;
using tarvic::alnio::ReadEndsContainer;
using tarvic::alnio::SortedFragDecoder;

namespace
{
	using orvanetest::TempName;

	// copies the sound run file good (size bytes) to name, cut to cutTo bytes (when below size)
	// and with junk block lengths at overwriteAt (when not negative); false when that failed
	bool copyFile(std::string const & from, std::string const & to)
	{
		std::ifstream in(from, std::ios::binary);
		std::ofstream out(to, std::ios::binary | std::ios::trunc);
		out << in.rdbuf();
		return static_cast<bool>(out);
	}

	bool damagedCopy(std::string const & good, std::string const & name, uint64_t const size, uint64_t const cutTo, int64_t const overwriteAt)
	{
		if (!copyFile(good, name))
			return false;
		if (cutTo < size && ::truncate(name.c_str(), static_cast<off_t>(cutTo)) != 0)
			return false;
		if (overwriteAt >= 0)
		{
			std::fstream io(name, std::ios::binary | std::ios::in | std::ios::out);
			io.seekp(overwriteAt);
			char const junk[16] = { '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x01', 0, 0, 0, 0, 0, 0, 0 };
			io.write(junk, sizeof(junk));
			if (!io)
				return false;
		}
		return true;
	}

	uint64_t fileSize(std::string const & name)
	{
		struct stat st;
		return ::stat(name.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : ~0ull;
	}

	// Records with few distinct keys, so that many keys are shared between runs; the score
	// tells apart records of equal keys. `wide` draws the key fields over their whole range.
	std::vector<ReadEnds> makeRecords(uint64_t const n, bool const wide, uint32_t const seed)
	{
		std::mt19937_64 rng(seed);
		std::vector<ReadEnds> V(n);
		for (uint64_t i = 0; i < n; ++i)
		{
			ReadEnds & R = V[i];
			if (wide)
			{
				R.libraryId = static_cast<uint16_t>(rng() % 3 ? rng() % 4 : 0xFFFF);
				R.tagId = rng() % 3 ? rng() % 4 : rng();
				R.read1Sequence = static_cast<uint32_t>(rng() % 3 ? rng() % 4 : 0x7FFFFFFF);
				R.read1Coordinate = static_cast<uint32_t>(rng() % 3 ? rng() % 4 : 0xFFFFFFFFu - rng() % 4);
				R.read2Sequence = static_cast<uint32_t>(rng() % 3 ? rng() % 4 : 0x7FFFFFFF);
				R.read2Coordinate = static_cast<uint32_t>(rng() % 3 ? rng() % 4 : 0xFFFFFFFFu - rng() % 4);
				R.read1IndexInFile = rng() % 3 ? rng() % 4 : ~0ull - rng() % 4;
				R.read2IndexInFile = rng() % 3 ? rng() % 4 : ~0ull - rng() % 4;
			}
			else
			{
				R.read1Sequence = static_cast<uint32_t>(rng() % 3);
				R.read1Coordinate = static_cast<uint32_t>(rng() % 40);
				R.read2Sequence = static_cast<uint32_t>(rng() % 2);
				R.read1IndexInFile = rng() % 8;
			}
			R.orientation = static_cast<int32_t>(rng() % 6);
			R.score = static_cast<uint32_t>(rng() % 100000);
			R.tile = static_cast<uint16_t>(rng() % 5);
			R.x = static_cast<uint32_t>(rng());
			R.y = static_cast<uint32_t>(rng());
		}
		return V;
	}

	struct RunFile
	{
		TempName T;
		std::vector<std::pair<uint64_t, uint64_t> > runs;
		std::vector<uint64_t> counts;
		SortedFragDecoder::Restarts restarts;

		RunFile(std::vector<ReadEnds> const & in, uint64_t const bufferBytes)
		: T("sortedfrag"), restarts(std::vector<std::vector<std::pair<uint64_t, uint64_t> > >())
		{
			ReadEndsContainer RC(bufferBytes, T.name, false);
			for (auto const & R : in)
				RC.put(R);
			RC.prepareDecoding();
			runs = RC.getRuns();
			counts = RC.getRunCounts();
			restarts = RC.getRunRestarts();
		}
	};

	std::vector<ReadEnds> drain(SortedFragDecoder & D)
	{
		std::vector<ReadEnds> V;
		while (D.getNext(V))
			;
		return V;
	}

	// The merge by its definition: every run read alone, the runs from the last to the first
	// put one after the other and sorted stably by the key fields.
	std::vector<ReadEnds> expectedMerge(RunFile const & F)
	{
		std::vector<ReadEnds> all;
		for (uint64_t i = F.runs.size(); i-- > 0;)
		{
			SortedFragDecoder D(F.T.name, { F.runs[i] }, { F.counts[i] }, 0);
			std::vector<ReadEnds> const V = drain(D);
			EXPECT_EQ(V.size(), F.counts[i]);
			all.insert(all.end(), V.begin(), V.end());
		}
		std::stable_sort(all.begin(), all.end(), [](ReadEnds const & a, ReadEnds const & b) { return a.compare(b) < 0; });
		return all;
	}

	bool sameRecord(ReadEnds const & a, ReadEnds const & b)
	{
		return a == b && a.score == b.score && a.tile == b.tile && a.x == b.x && a.y == b.y;
	}

	void expectPrefix(std::vector<ReadEnds> const & got, std::vector<ReadEnds> const & expected)
	{
		ASSERT_LE(got.size(), expected.size());
		for (uint64_t i = 0; i < got.size(); ++i)
			ASSERT_TRUE(sameRecord(got[i], expected[i])) << i << " " << got[i] << " " << expected[i];
	}

	int keyCompare(SortedFragDecoder::Key const & a, SortedFragDecoder::Key const & b)
	{
		for (unsigned int i = 0; i < 6; ++i)
			if (a.w[i] != b.w[i])
				return a.w[i] < b.w[i] ? -1 : 1;
		return 0;
	}
}

// The merge compares keys instead of records: their order must be the record order, also at
// the ends of every field's range.
TEST(SortedFragDecoder, KeyOrderIsRecordOrder)
{
	std::vector<ReadEnds> const V = makeRecords(3000, true, 3);
	for (uint64_t i = 0; i + 1 < V.size(); ++i)
		for (uint64_t j : { i + 1, (i * 7919) % V.size() })
		{
			int const c = V[i].compare(V[j]);
			int const k = keyCompare(SortedFragDecoder::makeKey(V[i]), SortedFragDecoder::makeKey(V[j]));
			ASSERT_EQ(c, k) << V[i] << " " << V[j];
		}
	// the fields that take no part leave the key alone; the last word keeps its low bits clear
	ReadEnds A = V[0];
	ReadEnds B = A;
	B.score += 1;
	B.x += 1;
	B.tile += 1;
	EXPECT_EQ(keyCompare(SortedFragDecoder::makeKey(A), SortedFragDecoder::makeKey(B)), 0);
	A.read2IndexInFile = ~0ull;
	EXPECT_EQ(SortedFragDecoder::makeKey(A).w[5] & ((1ull << 40) - 1), 0u);
}

// Runs sharing many keys, few and many runs (small batches and a deep tree), decoded by the
// caller or by workers: always the order of the definition, records of equal keys included.
TEST(SortedFragDecoder, MergeOrderForRunsAndWorkers)
{
	struct Case { uint64_t n; bool wide; uint64_t bufferBytes; };
	Case const cases[] = {
		{ 1, false, 1 << 16 },
		{ 5000, false, 1 << 20 },
		{ 20000, false, 8192 },
		{ 20000, true, 3000 },
		{ 60000, false, 200000 },
		// one run of many restart points (batches of several stretches)
		{ 30000, true, 8 << 20 },
		// many runs of several restart points each (batches inside a stretch)
		{ 150000, false, 300000 },
	};
	for (auto const & C : cases)
	{
		RunFile const F(makeRecords(C.n, C.wide, static_cast<uint32_t>(C.n + C.bufferBytes)), C.bufferBytes);
		std::vector<ReadEnds> const expected = expectedMerge(F);
		ASSERT_EQ(expected.size(), C.n);
		for (unsigned int workers : { 0u, 1u, 4u })
			for (bool withRestarts : { false, true })
			{
				SCOPED_TRACE(testing::Message() << "n=" << C.n << " runs=" << F.runs.size() << " workers=" << workers << " restarts=" << withRestarts);
				std::unique_ptr<SortedFragDecoder> D(withRestarts
					? new SortedFragDecoder(F.T.name, F.runs, F.restarts, workers)
					: new SortedFragDecoder(F.T.name, F.runs, F.counts, workers));
				std::vector<ReadEnds> const got = drain(*D);
				ASSERT_EQ(got.size(), expected.size());
				expectPrefix(got, expected);
				ReadEnds R;
				EXPECT_FALSE(D->getNext(R));
			}
	}
}

TEST(SortedFragDecoder, BatchSizeFollowsTheNumberOfRuns)
{
	EXPECT_EQ(SortedFragDecoder::getBatchRecords(0), SortedFragDecoder::maxBatchRecords);
	EXPECT_EQ(SortedFragDecoder::getBatchRecords(1), SortedFragDecoder::maxBatchRecords);
	EXPECT_EQ(SortedFragDecoder::getBatchRecords(1000000), SortedFragDecoder::minBatchRecords);
	uint64_t const k = 40;
	uint64_t const n = SortedFragDecoder::getBatchRecords(k);
	EXPECT_LT(n, SortedFragDecoder::maxBatchRecords);
	EXPECT_LE(k * (SortedFragDecoder::aheadBatches + 1) * n * (sizeof(ReadEnds) + sizeof(SortedFragDecoder::Key)), SortedFragDecoder::batchBudgetBytes);
}

TEST(SortedFragDecoder, NoRunsAndEmptyRuns)
{
	TempName T("sortedfrag_empty");
	{
		std::ofstream out(T.name);
	}
	for (unsigned int workers : { 0u, 2u })
	{
		SortedFragDecoder D(T.name, {}, {}, workers);
		ReadEnds R;
		EXPECT_FALSE(D.getNext(R));
		EXPECT_FALSE(D.getNext(R));
	}
	// a run of no records between two others
	RunFile const F(makeRecords(3000, false, 8), 8192);
	ASSERT_GE(F.runs.size(), 2u);
	std::vector<ReadEnds> const expected = expectedMerge(F);
	std::vector<std::pair<uint64_t, uint64_t> > runs = F.runs;
	std::vector<uint64_t> counts = F.counts;
	runs.insert(runs.begin() + 1, std::make_pair(runs[1].first, runs[1].first));
	counts.insert(counts.begin() + 1, 0);
	SortedFragDecoder D(F.T.name, runs, counts, 2);
	std::vector<ReadEnds> const got = drain(D);
	ASSERT_EQ(got.size(), expected.size());
}

TEST(SortedFragDecoder, MissingFileThrows)
{
	EXPECT_THROW(SortedFragDecoder("sortedfrag_no_such_dir/none.tmp", { { 0, 10 } }, { 1 }, 2), tarvic::exception::TarvicException);
}

// A cut or damaged run file: the records the merge can give before the missing one come out
// in order, then getNext throws, and keeps throwing; with or without workers.
TEST(SortedFragDecoder, DamagedRunsThrowAfterTheRecordsBefore)
{
	// runs of several snappy blocks each
	RunFile const F(makeRecords(30000, false, 12), 400 * 1024);
	ASSERT_GT(F.runs.size(), 3u);
	std::vector<ReadEnds> const expected = expectedMerge(F);
	// a copy of the sound file, removed also when an assertion ends the test early
	TempName const goodCopy("sortedfrag_good");
	std::string const & good = goodCopy.name;
	ASSERT_TRUE(copyFile(F.T.name, good));

	struct Damage { char const * what; uint64_t cutTo; int64_t overwriteAt; uint64_t extraCount; uint64_t minGot; };
	uint64_t const size = fileSize(F.T.name);
	Damage const cases[] = {
		// the last run loses its end
		{ "cut near the end", size - 10, -1, 0, 1000 },
		// the file ends inside the second run: the later runs lose their first records, so
		// nothing can be handed out
		{ "cut inside the second run", (F.runs[1].first + F.runs[1].second) / 2, -1, 0, 0 },
		// a snappy block header of a middle run made nonsense
		{ "damaged block header", size, static_cast<int64_t>(F.runs[2].first), 0, 0 },
		// the first run claims a record more than it holds
		{ "count beyond the run", size, -1, 1, 1000 },
	};
	for (auto const & C : cases)
	{
		for (unsigned int workers : { 0u, 3u })
		{
			SCOPED_TRACE(testing::Message() << C.what << " workers=" << workers);
			ASSERT_TRUE(damagedCopy(good, F.T.name, size, C.cutTo, C.overwriteAt));
			std::vector<uint64_t> counts = F.counts;
			counts[0] += C.extraCount;

			std::vector<ReadEnds> got;
			std::string msg;
			{
				SortedFragDecoder D(F.T.name, F.runs, counts, workers);
				msg = orvanetest::thrownMessage([&]() {
					while (D.getNext(got))
						;
				}, "no error");
				EXPECT_NE(msg, "no error");
				ReadEnds R;
				EXPECT_EQ(orvanetest::thrownMessage([&]() { D.getNext(R); }, "no error"), msg);
			}
			EXPECT_LT(got.size(), expected.size() + C.extraCount);
			EXPECT_GE(got.size(), C.minGot);
			expectPrefix(got, expected);
		}
	}
	// the same cut gives the same error and the same records with and without workers
	ASSERT_EQ(::truncate(F.T.name.c_str(), static_cast<off_t>(size - 10)), 0);
	std::vector<std::string> msgs;
	std::vector<uint64_t> sizes;
	for (unsigned int workers : { 0u, 1u, 5u })
	{
		std::vector<ReadEnds> got;
		SortedFragDecoder D(F.T.name, F.runs, F.counts, workers);
		msgs.push_back(orvanetest::thrownMessage([&]() { while (D.getNext(got)) ; }, "no error"));
		sizes.push_back(got.size());
	}
	EXPECT_EQ(msgs[0], msgs[1]);
	EXPECT_EQ(msgs[0], msgs[2]);
	EXPECT_EQ(sizes[0], sizes[1]);
	EXPECT_EQ(sizes[0], sizes[2]);
}

// Dropping a decoder in the middle of the merge, or before it starts, while the workers are
// decoding ahead, ends them without a hang.
TEST(SortedFragDecoder, AbandonedMergeStopsTheWorkers)
{
	RunFile const F(makeRecords(40000, false, 17), 16384);
	ASSERT_GT(F.runs.size(), 10u);
	for (uint64_t take : { 0, 1, 500, 20000 })
	{
		SortedFragDecoder D(F.T.name, F.runs, F.counts, 4);
		ReadEnds R;
		for (uint64_t i = 0; i < take; ++i)
			ASSERT_TRUE(D.getNext(R));
	}
	// one long run decoded ahead in many places at once
	RunFile const G(makeRecords(40000, false, 18), 8 << 20);
	for (uint64_t take : { 0, 1, 5000 })
	{
		SortedFragDecoder D(G.T.name, G.runs, G.restarts, 4);
		ReadEnds R;
		for (uint64_t i = 0; i < take; ++i)
			ASSERT_TRUE(D.getNext(R));
	}
}

// Restart points as the container writes them: every stretch holds the records it claims and
// can be read alone; the merge with them gives the same records, decoded side by side.
TEST(SortedFragDecoder, RestartPointsSplitRunsIntoStretches)
{
	RunFile const F(makeRecords(9000, true, 21), 300000);
	ASSERT_GE(F.runs.size(), 2u);
	ASSERT_EQ(F.restarts.points.size(), F.runs.size());
	for (uint64_t i = 0; i < F.runs.size(); ++i)
	{
		auto const & P = F.restarts.points[i];
		ASSERT_FALSE(P.empty());
		EXPECT_EQ(P.front().first, F.runs[i].first);
		uint64_t sum = 0;
		std::vector<ReadEnds> whole;
		{
			SortedFragDecoder D(F.T.name, { F.runs[i] }, { F.counts[i] }, 0);
			whole = drain(D);
		}
		for (uint64_t j = 0; j < P.size(); ++j)
		{
			uint64_t const end = j + 1 < P.size() ? P[j + 1].first : F.runs[i].second;
			ASSERT_LT(P[j].first, end);
			if (j + 1 < P.size())
			{
				EXPECT_EQ(P[j].second, ReadEndsContainer::restartRecords);
			}
			SortedFragDecoder D(F.T.name, { std::make_pair(P[j].first, end) }, { P[j].second }, 0);
			std::vector<ReadEnds> const part = drain(D);
			ASSERT_EQ(part.size(), P[j].second);
			for (uint64_t k = 0; k < part.size(); ++k)
				ASSERT_TRUE(sameRecord(part[k], whole[sum + k])) << i << " " << j << " " << k;
			sum += P[j].second;
		}
		EXPECT_EQ(sum, F.counts[i]);
	}

	// restart points that do not fit their runs are refused
	typedef std::vector<std::vector<std::pair<uint64_t, uint64_t> > > points_type;
	points_type bad = F.restarts.points;
	bad[1][0].first += 1;
	EXPECT_THROW(SortedFragDecoder(F.T.name, F.runs, SortedFragDecoder::Restarts(bad), 2), tarvic::exception::TarvicException);
	bad = F.restarts.points;
	bad[0].back().first = F.runs[0].second + 1;
	EXPECT_THROW(SortedFragDecoder(F.T.name, F.runs, SortedFragDecoder::Restarts(bad), 0), tarvic::exception::TarvicException);
	bad = F.restarts.points;
	bad.pop_back();
	EXPECT_THROW(SortedFragDecoder(F.T.name, F.runs, SortedFragDecoder::Restarts(bad), 2), tarvic::exception::TarvicException);
}

// Damage under restart points, few runs (batches of whole stretches) and many (batches inside
// stretches): the records before the damage come out in order, then the same error for any
// number of workers; a stretch claiming more records than it holds is a run cut short.
TEST(SortedFragDecoder, DamagedStretchesThrowAfterTheRecordsBefore)
{
	for (uint64_t const bufferBytes : { uint64_t(4) << 20, uint64_t(200000) })
	{
		RunFile const F(makeRecords(60000, false, 31), bufferBytes);
		std::vector<ReadEnds> const expected = expectedMerge(F);
		// a copy of the sound file, removed also when an assertion ends the test early
		TempName const goodCopy("sortedfrag_good");
		std::string const & good = goodCopy.name;
		ASSERT_TRUE(copyFile(F.T.name, good));
		auto const & P0 = F.restarts.points[0];
		ASSERT_GE(P0.size(), 3u);
		// one run whose batches are whole stretches, or so many runs that batches are parts
		if (bufferBytes > 1000000)
		{
			ASSERT_EQ(F.runs.size(), 1u);
		}
		else
		{
			ASSERT_LT(SortedFragDecoder::getBatchRecords(F.runs.size()), ReadEndsContainer::restartRecords);
		}
		uint64_t const size = fileSize(F.T.name);

		struct Damage { char const * what; uint64_t cutTo; int64_t overwriteAt; bool extra; };
		Damage const cases[] = {
			{ "cut near the end", size - 10, -1, false },
			{ "cut inside the first run", (P0[1].first + P0[2].first) / 2, -1, false },
			{ "damaged block of a later stretch", size, static_cast<int64_t>(P0[2].first), false },
			{ "stretch claims a record more", size, -1, true },
		};
		for (auto const & C : cases)
		{
			std::vector<std::string> msgs;
			std::vector<uint64_t> sizes;
			for (unsigned int workers : { 0u, 1u, 4u })
			{
				SCOPED_TRACE(testing::Message() << C.what << " runs=" << F.runs.size() << " workers=" << workers);
				ASSERT_TRUE(damagedCopy(good, F.T.name, size, C.cutTo, C.overwriteAt));
				std::vector<std::vector<std::pair<uint64_t, uint64_t> > > points = F.restarts.points;
				if (C.extra)
					points[0][1].second += 1;

				std::vector<ReadEnds> got;
				SortedFragDecoder D(F.T.name, F.runs, SortedFragDecoder::Restarts(points), workers);
				std::string const msg = orvanetest::thrownMessage([&]() {
					while (D.getNext(got))
						;
				}, "no error");
				EXPECT_NE(msg, "no error");
				ReadEnds R;
				EXPECT_EQ(orvanetest::thrownMessage([&]() { D.getNext(R); }, "no error"), msg);
				EXPECT_LT(got.size(), expected.size());
				expectPrefix(got, expected);
				msgs.push_back(msg);
				sizes.push_back(got.size());
			}
			EXPECT_EQ(msgs[0], msgs[1]);
			EXPECT_EQ(msgs[0], msgs[2]);
			EXPECT_EQ(sizes[0], sizes[1]);
			EXPECT_EQ(sizes[0], sizes[2]);
		}
		}
}
