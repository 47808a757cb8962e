#include <tarvic/alnio/DupGroupReader.hpp>
#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include "../ExceptionMessage.hpp"
#include "../TempName.hpp"
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

using tarvic::alnio::DupGroupReader;
using tarvic::alnio::DupMarkBase;
using tarvic::alnio::ReadEnds;
using tarvic::alnio::ReadEndsContainer;

namespace
{
	using orvanetest::TempName;

	// records with few coordinates, so that groups of every size come up; the rank tells
	// them apart
	void fill(ReadEndsContainer & RC, uint64_t const n, uint32_t const seed)
	{
		std::mt19937_64 rng(seed);
		for (uint64_t i = 0; i < n; ++i)
		{
			ReadEnds R;
			R.read1Sequence = static_cast<uint32_t>(rng() % 2);
			R.read1Coordinate = static_cast<uint32_t>(rng() % (n / 20 + 1));
			R.orientation = static_cast<int32_t>(rng() % 2);
			R.read2Sequence = static_cast<uint32_t>(rng() % 2);
			R.read2Coordinate = static_cast<uint32_t>(rng() % 3);
			R.read1IndexInFile = i;
			R.read2IndexInFile = n + i;
			RC.put(R);
		}
	}

	// the groups as the plain loop over the decoder makes them
	std::vector<std::vector<uint64_t> > plainGroups(ReadEndsContainer & RC, DupGroupReader::same_function_type const same, uint64_t const minGroup)
	{
		auto D = RC.getDecoder();
		std::vector<std::vector<uint64_t> > G;
		std::vector<uint64_t> cur;
		ReadEnds first, RE;
		while (D->getNext(RE))
		{
			if (!cur.empty() && !same(first, RE))
			{
				if (cur.size() >= minGroup)
					G.push_back(cur);
				cur.clear();
			}
			if (cur.empty())
				first = RE;
			cur.push_back(RE.read1IndexInFile);
		}
		if (cur.size() >= minGroup)
			G.push_back(cur);
		return G;
	}

	std::vector<uint64_t> ranks(std::vector<ReadEnds> const & V)
	{
		std::vector<uint64_t> R;
		for (auto const & E : V)
			R.push_back(E.read1IndexInFile);
		return R;
	}
}

// The groups handed out are those of the plain loop, small ones left out, for pair and
// fragment keys, one run and many.
TEST(DupGroupReader, GroupsAreThoseOfThePlainLoop)
{
	struct Case { uint64_t n; uint64_t bufferBytes; bool pairs; uint64_t minGroup; };
	Case const cases[] = {
		{ 0, 1 << 16, true, 2 },
		{ 1, 1 << 16, true, 1 },
		{ 30000, 8 << 20, true, 2 },
		{ 30000, 8 << 20, false, 1 },
		{ 30000, 100000, true, 1 },
		{ 30000, 100000, false, 2 },
		{ 30000, 100000, true, 5 },
	};
	for (auto const & C : cases)
	for (bool const onThread : { true, false })
	{
		SCOPED_TRACE(testing::Message() << "n=" << C.n << " buffer=" << C.bufferBytes << " pairs=" << C.pairs << " min=" << C.minGroup << " thread=" << onThread);
		DupGroupReader::same_function_type const same = C.pairs ? &DupMarkBase::isDupPair : &DupMarkBase::isDupFrag;
		TempName T("dupgroupreader");
		ReadEndsContainer RC(C.bufferBytes, T.name);
		fill(RC, C.n, static_cast<uint32_t>(C.n + C.bufferBytes));
		std::vector<std::vector<uint64_t> > const expected = plainGroups(RC, same, C.minGroup);

		DupGroupReader GR(RC.getDecoder(), same, C.minGroup, onThread);
		std::vector<std::vector<uint64_t> > got;
		std::vector<ReadEnds> group;
		while (GR.getNextGroup(group))
			got.push_back(ranks(group));
		EXPECT_FALSE(GR.getNextGroup(group));
		ASSERT_EQ(got.size(), expected.size());
		for (uint64_t i = 0; i < got.size(); ++i)
			ASSERT_EQ(got[i], expected[i]) << i;
		// blocks hold many groups, and the test data has groups beyond a block's worth
		if (C.n > 1000 && C.minGroup <= 2)
		{
			ASSERT_GT(expected.size(), 100u);
		}
	}
}

// A cut run file: the groups before the damage come out, then the decoder's error, again at
// every later call; dropping a reader in the middle stops it.
TEST(DupGroupReader, DecoderErrorsComeAfterTheGroupsBefore)
{
	TempName T("dupgroupreader_cut");
	ReadEndsContainer RC(8 << 20, T.name);
	fill(RC, 40000, 5);
	std::vector<std::vector<uint64_t> > const all = plainGroups(RC, &DupMarkBase::isDupPair, 1);
	struct stat st;
	ASSERT_EQ(::stat(T.name.c_str(), &st), 0);
	ASSERT_EQ(::truncate(T.name.c_str(), st.st_size / 2), 0);

	std::vector<ReadEnds> group;
	for (bool const onThread : { true, false })
	{
		SCOPED_TRACE(onThread);
		DupGroupReader GR(RC.getDecoder(), &DupMarkBase::isDupPair, 1, onThread);
		std::vector<std::vector<uint64_t> > got;
		std::string const msg = orvanetest::thrownMessage([&]() {
			while (GR.getNextGroup(group))
				got.push_back(ranks(group));
		}, "no error");
		EXPECT_NE(msg, "no error");
		EXPECT_EQ(orvanetest::thrownMessage([&]() { GR.getNextGroup(group); }, "no error"), msg);
		ASSERT_GT(got.size(), 100u);
		ASSERT_LT(got.size(), all.size());
		for (uint64_t i = 0; i < got.size(); ++i)
			ASSERT_EQ(got[i], all[i]) << i;
	}

	TempName U("dupgroupreader_drop");
	ReadEndsContainer RD(1 << 20, U.name);
	fill(RD, 40000, 6);
	for (uint64_t take : { 0, 1, 2000 })
	{
		for (bool const onThread : { true, false })
		{
			DupGroupReader DR(RD.getDecoder(), &DupMarkBase::isDupFrag, 1, onThread);
			for (uint64_t i = 0; i < take; ++i)
				ASSERT_TRUE(DR.getNextGroup(group));
		}
	}
}
