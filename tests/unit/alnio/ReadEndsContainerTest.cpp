#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include "RecordBuilder.hpp"
#include "../ExceptionMessage.hpp"
#include "../FileSizeLimit.hpp"
#include "../TempName.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <fstream>
#include <random>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using tarvic::alnio::ReadEnds;
using tarvic::alnio::ReadEndsBase;
using tarvic::alnio::ReadEndsContainer;

namespace
{
	using orvanetest::FileSizeLimit;
	using orvanetest::TempName;

	uint64_t fileSize(std::string const & name)
	{
		struct stat st;
		return ::stat(name.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : ~0ull;
	}

	// records with unique input ranks; `spread` chooses how many distinct libraries and tags
	std::vector<ReadEnds> randomReadEnds(uint64_t const n, bool const spread, uint32_t const seed)
	{
		std::mt19937_64 rng(seed);
		std::vector<ReadEnds> V(n);
		for (uint64_t i = 0; i < n; ++i)
		{
			ReadEnds & R = V[i];
			R.libraryId = spread ? static_cast<uint16_t>(rng() % 300) : 0;
			R.tagId = spread ? rng() % 5 : 0;
			R.read1Sequence = static_cast<uint32_t>(rng() % 3);
			R.read1Coordinate = static_cast<uint32_t>(rng() % 50);
			R.orientation = static_cast<int32_t>(rng() % 6);
			R.read2Sequence = static_cast<uint32_t>(rng() % 2);
			R.read2Coordinate = static_cast<uint32_t>(rng() % 4);
			R.read1IndexInFile = (rng() % 2) ? i : (1ull << 40) + i;
			R.read2IndexInFile = rng() % 3;
			R.score = static_cast<uint32_t>(rng() % 5000);
			R.tile = static_cast<uint16_t>(rng() % 3);
			R.x = static_cast<uint32_t>(rng());
		}
		return V;
	}

	std::vector<ReadEnds> sortedByRecordOrder(std::vector<ReadEnds> V)
	{
		std::sort(V.begin(), V.end(), [](ReadEnds const & a, ReadEnds const & b) { return a.compare(b) < 0; });
		return V;
	}

	std::vector<ReadEnds> drain(ReadEndsContainer & C)
	{
		auto D = C.getDecoder();
		std::vector<ReadEnds> V;
		while (D->getNext(V))
			;
		return V;
	}

	void expectSameRecords(std::vector<ReadEnds> const & got, std::vector<ReadEnds> const & expected)
	{
		ASSERT_EQ(got.size(), expected.size());
		for (uint64_t i = 0; i < got.size(); ++i)
		{
			ASSERT_TRUE(got[i] == expected[i]) << i << " " << got[i] << " " << expected[i];
			ASSERT_EQ(got[i].score, expected[i].score) << i;
			ASSERT_EQ(got[i].x, expected[i].x) << i;
		}
	}
}

TEST(ReadEndsContainer, SortsAcrossRunsForBufferSizes)
{
	struct Case { uint64_t n; bool spread; uint64_t bufferBytes; uint64_t minRuns; };
	Case const cases[] = {
		// one record per run
		{ 50, true, 65, 50 },
		{ 3000, false, 4096, 40 },
		{ 3000, true, 4096, 40 },
		// more than 16384 entries in one buffer: radix sort and block cutting
		{ 40000, true, 4u << 20, 1 },
		// all records share their first 8 bytes
		{ 40000, false, 4u << 20, 1 },
		{ 40000, true, 1u << 20, 3 },
		// runs large enough for their blocks to be sorted on several threads, also when the
		// first level does not split them
		{ 200000, true, 64u << 20, 1 },
		{ 200000, false, 64u << 20, 1 },
	};
	for (auto const & C : cases)
	{
		TempName T("readends_sort");
		std::vector<ReadEnds> const in = randomReadEnds(C.n, C.spread, static_cast<uint32_t>(C.n + C.bufferBytes));
		ReadEndsContainer RC(C.bufferBytes, T.name, false);
		for (auto const & R : in)
			RC.put(R);
		std::vector<ReadEnds> const got = drain(RC);
		SCOPED_TRACE(testing::Message() << "n=" << C.n << " spread=" << C.spread << " buffer=" << C.bufferBytes);
		EXPECT_GE(RC.getRuns().size(), C.minRuns);
		expectSameRecords(got, sortedByRecordOrder(in));
	}
}

TEST(ReadEndsContainer, InputOrderDoesNotMatter)
{
	std::vector<ReadEnds> in = randomReadEnds(2000, false, 11);
	std::vector<ReadEnds> first;
	for (int round = 0; round < 3; ++round)
	{
		TempName T("readends_order");
		std::shuffle(in.begin(), in.end(), std::mt19937(round));
		ReadEndsContainer RC(2000 + 1000 * round, T.name, false);
		for (auto const & R : in)
			RC.put(R);
		std::vector<ReadEnds> const got = drain(RC);
		if (round == 0)
			first = got;
		else
			expectSameRecords(got, first);
	}
}

TEST(ReadEndsContainer, EmptyContainerAndRepeatedFlush)
{
	{
		TempName T("readends_empty");
		ReadEndsContainer RC(1024, T.name, false);
		RC.flush();
		EXPECT_TRUE(RC.getRuns().empty());
		auto D = RC.getDecoder();
		ReadEnds R;
		EXPECT_FALSE(D->getNext(R));
		EXPECT_EQ(fileSize(T.name), 0u);
	}
	{
		TempName T("readends_twice");
		ReadEndsContainer RC(1 << 16, T.name, false);
		std::vector<ReadEnds> const in = randomReadEnds(10, true, 5);
		for (auto const & R : in)
			RC.put(R);
		RC.flush();
		RC.flush();
		ASSERT_EQ(RC.getRuns().size(), 1u);
		EXPECT_EQ(RC.getRunCounts(), std::vector<uint64_t>{ 10 });
		RC.releaseArray();
		expectSameRecords(drain(RC), sortedByRecordOrder(in));
	}
	// the last runs of two containers written at the same time: startFlush returns at once,
	// flush (or the decoder) waits for the run; restart points cover every run
	{
		TempName T1("readends_startflush1");
		TempName T2("readends_startflush2");
		ReadEndsContainer A(1 << 18, T1.name, false);
		ReadEndsContainer B(1 << 18, T2.name, false);
		std::vector<ReadEnds> const in = randomReadEnds(12000, true, 9);
		for (auto const & R : in)
		{
			A.put(R);
			B.put(R);
		}
		A.startFlush();
		B.startFlush();
		B.flush();
		A.flush();
		A.startFlush();
		ASSERT_EQ(A.getRuns().size(), B.getRuns().size());
		ASSERT_GE(A.getRuns().size(), 2u);
		for (ReadEndsContainer const * C : { &A, &B })
		{
			ASSERT_EQ(C->getRunRestarts().points.size(), C->getRuns().size());
			for (uint64_t i = 0; i < C->getRuns().size(); ++i)
			{
				auto const & P = C->getRunRestarts().points[i];
				ASSERT_FALSE(P.empty());
				EXPECT_EQ(P.front().first, C->getRuns()[i].first);
				uint64_t sum = 0;
				for (auto const & Q : P)
					sum += Q.second;
				EXPECT_EQ(sum, C->getRunCounts()[i]);
			}
		}
		std::vector<ReadEnds> const expected = sortedByRecordOrder(in);
		expectSameRecords(drain(A), expected);
		expectSameRecords(drain(B), expected);
	}
}

TEST(ReadEndsContainer, SizesAreChecked)
{
	TempName T("readends_sizes");
	EXPECT_THROW(ReadEndsContainer(64, T.name, false), tarvic::exception::TarvicException);
	ReadEndsContainer RC(65, T.name, false);
	RC.put(ReadEnds());
	// a record with an alignment copy does not fit 68 bytes at all
	tarvic::alnio::BamAlignment const A = orvanetest::buildRecord();
	ReadEnds R;
	R.p = A.sclone();
	try
	{
		RC.put(R);
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & e)
	{
		uint64_t const need = 56 + 4 + A.recordLength + 1 + 8;
		EXPECT_NE(std::string(e.what()).find("needs " + std::to_string(need) + " bytes but the buffer holds only 68 bytes"), std::string::npos) << e.what();
	}
	EXPECT_EQ(drain(RC).size(), 1u);
}

TEST(ReadEndsContainer, AlignmentCopiesAndDamagedRuns)
{
	TempName T("readends_copies");
	orvanetest::RecordSpec s;
	s.name = "A:1:2:3:4";
	s.flags = 0x1 | 0x40 | 0x20;
	s.nextrefid = 0;
	s.nextpos = 300;
	tarvic::alnio::BamAlignment A1 = orvanetest::buildRecord(s);
	s.flags = 0x1 | 0x80 | 0x10;
	s.pos = 300;
	s.nextpos = 99;
	tarvic::alnio::BamAlignment A2 = orvanetest::buildRecord(s);
	struct NoReadGroups
	{
		int64_t getReadGroupId(char const *) const { return -1; }
		int64_t getLibraryId(int64_t) const { return 0; }
	};
	{
		ReadEndsContainer RC(4096, T.name, true);
		for (int i = 0; i < 100; ++i)
		{
			A1.putRank("ZR", 2 * i);
			A2.putRank("ZR", 2 * i + 1);
			RC.putPair(A1, A2, NoReadGroups());
			RC.putFrag(A1, NoReadGroups());
		}
		std::vector<ReadEnds> const got = drain(RC);
		ASSERT_EQ(got.size(), 200u);
		for (auto const & R : got)
			EXPECT_EQ(R.getNumAlignments(), R.getRead2IndexInFile() ? 2u : 1u);
		EXPECT_GT(RC.getRuns().size(), 1u);
	}
	// a run cut short: reading fails instead of ending early
	{
		TempName T2("readends_cut");
		ReadEndsContainer RC(4096, T2.name, true);
		for (int i = 0; i < 100; ++i)
		{
			A1.putRank("ZR", 2 * i);
			RC.putFrag(A1, NoReadGroups());
		}
		RC.prepareDecoding();
		ASSERT_GT(RC.getRuns().size(), 1u);
		ASSERT_EQ(::truncate(T2.name.c_str(), static_cast<off_t>(fileSize(T2.name) - 10)), 0);
		std::vector<ReadEnds> V;
		EXPECT_THROW({
			tarvic::alnio::SortedFragDecoder D(T2.name, RC.getRuns(), RC.getRunCounts());
			while (D.getNext(V))
				;
		}, tarvic::exception::TarvicException);
	}
}

// Tiny buffers: nearly every few records a run is sorted and written in the background while
// the next buffer fills. The merge must equal a plain sort, the runs must lie back to back in
// fill order, and explicit flushes in between must wait for the run in flight.
TEST(ReadEndsContainer, BackgroundRunsStayInOrder)
{
	struct Case { uint64_t n; uint64_t bufferBytes; uint64_t flushEvery; };
	Case const cases[] = {
		{ 4000, 300, 0 },
		{ 4000, 1000, 0 },
		{ 4000, 700, 333 },
		{ 30000, 64 * 1024, 7001 },
	};
	for (auto const & C : cases)
	{
		SCOPED_TRACE(testing::Message() << "n=" << C.n << " buffer=" << C.bufferBytes << " flushEvery=" << C.flushEvery);
		TempName T("readends_background");
		std::vector<ReadEnds> const in = randomReadEnds(C.n, true, static_cast<uint32_t>(C.bufferBytes));
		uint64_t const before = tarvic::autoarray::AutoArray_memusage.load();
		ReadEndsContainer RC(C.bufferBytes, T.name, false);
		// both buffers are accounted for
		EXPECT_GE(tarvic::autoarray::AutoArray_memusage.load() - before, 2 * RC.getBufferBytes());
		for (uint64_t i = 0; i < in.size(); ++i)
		{
			RC.put(in[i]);
			if (C.flushEvery && (i + 1) % C.flushEvery == 0)
			{
				RC.flush();
				EXPECT_EQ(RC.getNumEntries(), 0u);
				std::vector<uint64_t> const & counts = RC.getRunCounts();
				EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), uint64_t(0)), i + 1);
			}
		}
		std::vector<ReadEnds> const got = drain(RC);
		expectSameRecords(got, sortedByRecordOrder(in));

		auto const & runs = RC.getRuns();
		auto const & counts = RC.getRunCounts();
		ASSERT_EQ(runs.size(), counts.size());
		ASSERT_GT(runs.size(), 3u);
		EXPECT_EQ(runs.front().first, 0u);
		for (uint64_t i = 0; i < runs.size(); ++i)
		{
			EXPECT_LT(runs[i].first, runs[i].second) << i;
			EXPECT_GT(counts[i], 0u) << i;
			if (i + 1 < runs.size())
			{
				EXPECT_EQ(runs[i].second, runs[i + 1].first) << i;
			}
		}
		EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), uint64_t(0)), C.n);
		EXPECT_EQ(runs.back().second, fileSize(T.name));
	}
}

// The run threads (background writer or none, sorting and packing threads) change nothing in the
// file: the same runs, byte for byte, as with the full set of threads.
TEST(ReadEndsContainer, RunThreadsDoNotChangeTheFile)
{
	std::vector<ReadEnds> const in = randomReadEnds(60000, true, 99);
	std::string reference;
	struct Case { bool background; unsigned int sort, pack; };
	for (Case const C : { Case{true, 3, 3}, Case{false, 1, 0}, Case{true, 1, 0}, Case{true, 2, 2}, Case{false, 3, 1} })
	{
		SCOPED_TRACE(testing::Message() << "background=" << C.background << " sort=" << C.sort << " pack=" << C.pack);
		TempName T("readends_threads");
		tarvic::alnio::ReadEndsRunThreads threads;
		threads.background = C.background;
		threads.sort = C.sort;
		threads.pack = C.pack;
		{
			ReadEndsContainer RC(1 << 20, T.name, false, threads);
			for (auto const & R : in)
				RC.put(R);
			RC.prepareDecoding();
			EXPECT_GT(RC.getRuns().size(), 2u);
		}
		std::ifstream f(T.name, std::ios::binary);
		std::string const bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
		ASSERT_FALSE(bytes.empty());
		if (reference.empty())
			reference = bytes;
		EXPECT_TRUE(bytes == reference);
	}
}

// A temporary file that cannot be written: the error reaches the caller, whether it happens
// when the file is opened or in a background run, and keeps being reported.
TEST(ReadEndsContainer, TemporaryFileErrorsAreReported)
{
	// several times what the file's stream buffers
	std::vector<ReadEnds> const in = randomReadEnds(20000, true, 21);
	{
		TempName T("readends_missing_dir/none");
		ReadEndsContainer RC(1000, T.name, false);
		std::string const msg = orvanetest::thrownMessage([&]() {
			for (auto const & R : in)
				RC.put(R);
			RC.flush();
		}, "no error");
		EXPECT_NE(msg.find(T.name), std::string::npos) << msg;
	}
	{
		// the file may not grow beyond 100 KB, so a write fails while a run is written in
		// the background
		FileSizeLimit const limit(100 * 1024);
		TempName T("readends_limit");
		std::string msg;
		{
			ReadEndsContainer RC(4096, T.name, false);
			msg = orvanetest::thrownMessage([&]() {
				for (auto const & R : in)
					RC.put(R);
				RC.flush();
			}, "no error");
			EXPECT_NE(msg.find("Failed to flush SnappyOutputStream."), std::string::npos) << msg;
			// the lost run is not forgotten
			EXPECT_EQ(orvanetest::thrownMessage([&]() { RC.put(in[0]); }, "no error"), msg);
			EXPECT_EQ(orvanetest::thrownMessage([&]() { RC.flush(); }, "no error"), msg);
			EXPECT_EQ(orvanetest::thrownMessage([&]() { RC.getDecoder(); }, "no error"), msg);
		}
		{
			// the destructor does not throw with a run in flight that fails
			ReadEndsContainer RC(4096, T.name, false);
			try
			{
				for (auto const & R : in)
					RC.put(R);
			}
			catch (tarvic::exception::TarvicException const &)
			{
			}
		}
	}
}

TEST(ReadEndsContainer, PrebuiltEntriesStoreAsPut)
{
	std::vector<ReadEnds> in = randomReadEnds(3000, true, 21);
	// the largest values the compact form holds
	ReadEnds big;
	big.libraryId = 0xFFFF;
	big.tagId = ~0ull;
	big.read1Sequence = big.read2Sequence = 0x7FFFFFFF;
	big.read1Coordinate = big.read2Coordinate = ~0u;
	big.orientation = 5;
	big.read1IndexInFile = big.read2IndexInFile = ~0ull;
	big.score = 0x7FFFFFFF;
	big.readGroup = big.tile = 0xFFFF;
	big.x = big.y = ~0u;
	in.push_back(big);
	for (auto const & R : in)
	{
		uint8_t e[ReadEndsContainer::maxEntryLength];
		uint64_t const n = ReadEndsContainer::encodeEntry(R, e);
		std::ostringstream out;
		R.put(out);
		ASSERT_EQ(n, out.str().size() + 1);
		ASSERT_EQ(e[0], out.str().size());
		ASSERT_EQ(std::string(reinterpret_cast<char const *>(e + 1), n - 1), out.str());
	}
	// same buffer, same order: the same runs, byte for byte
	TempName T1("readends_put"), T2("readends_entry");
	{
		ReadEndsContainer A(4096, T1.name, false), B(4096, T2.name, false);
		for (auto const & R : in)
		{
			A.put(R);
			uint8_t e[ReadEndsContainer::maxEntryLength];
			uint64_t const n = ReadEndsContainer::encodeEntry(R, e);
			ASSERT_EQ(B.putEntry(e), n);
		}
		A.flush();
		B.flush();
		EXPECT_EQ(A.getRuns(), B.getRuns());
		EXPECT_EQ(A.getRunCounts(), B.getRunCounts());
		EXPECT_GT(A.getRuns().size(), 10u);
		expectSameRecords(drain(B), sortedByRecordOrder(in));
	}
	std::ifstream f1(T1.name, std::ios::binary), f2(T2.name, std::ios::binary);
	std::string const c1((std::istreambuf_iterator<char>(f1)), std::istreambuf_iterator<char>());
	std::string const c2((std::istreambuf_iterator<char>(f2)), std::istreambuf_iterator<char>());
	EXPECT_FALSE(c1.empty());
	EXPECT_EQ(c1, c2);
	// a value the compact form cannot hold throws before anything is stored
	ReadEnds bad;
	bad.score = 0x80000000u;
	uint8_t e[ReadEndsContainer::maxEntryLength];
	EXPECT_THROW(ReadEndsContainer::encodeEntry(bad, e), std::exception);
}

TEST(ReadEndsContainer, ReadInfoPutsMatchAlignmentPuts)
{
	struct Header
	{
		int64_t getReadGroupId(char const * name) const { return name && std::string(name) == "g" ? 0 : -1; }
		int64_t getLibraryId(int64_t const rg) const { return rg < 0 ? 1 : 0; }
	};
	std::vector<tarvic::alnio::BamAlignment> A;
	for (unsigned int i = 0; i < 40; ++i)
	{
		orvanetest::RecordSpec s;
		s.name = "n:1:" + std::to_string(i % 7) + ":" + std::to_string(i);
		s.pos = static_cast<int32_t>(100 + (i * 37) % 50);
		s.flags = 0x1 | ((i & 1) ? 0x10 : 0) | ((i & 2) ? 0x20 : 0) | ((i & 4) ? 0x40 : 0x80);
		s.nextrefid = 0;
		tarvic::alnio::BamAlignment B = orvanetest::buildRecord(s);
		if (i % 3)
			B.putAuxString("RG", "g");
		B.putRank("ZR", i);
		A.push_back(std::move(B));
	}
	// the records built from the read information and put as entries (as the duplicate
	// marker's read-end builders do) are those built from the alignments
	TempName T1("readends_aln"), T2("readends_info");
	ReadEndsContainer C1(1024, T1.name), C2(1024, T2.name);
	ReadEndsBase::ReadGroupCache cache;
	uint8_t e[ReadEndsContainer::maxEntryLength];
	for (std::size_t i = 0; i + 1 < A.size(); i += 2)
	{
		ReadEndsBase::ReadInfo I1, I2;
		I1.set(A[i], Header(), cache);
		I2.set(A[i + 1], Header(), cache);
		C1.putPair(A[i], A[i + 1], Header(), i);
		ReadEndsBase RP;
		ReadEndsBase::fillFragPairInfo(A[i], I1, A[i + 1], I2, RP, i);
		ReadEndsContainer::encodeEntry(RP, e);
		C2.putEntry(e);
		C1.putFrag(A[i], Header(), 3);
		ReadEndsBase RF;
		ReadEndsBase::fillFragInfo(I1, RF, 3);
		ReadEndsContainer::encodeEntry(RF, e);
		C2.putEntry(e);
	}
	std::vector<ReadEnds> const V1 = drain(C1), V2 = drain(C2);
	ASSERT_EQ(V1.size(), A.size());
	expectSameRecords(V2, V1);
}
