#include "CollationTestSupport.hpp"

#include <tarvic/alnio/BamInputCallback.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/alnio/NameArray.hpp>
#include <tarvic/alnio/NameInput.hpp>

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <random>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::NameArray;
using namespace orvanetest;

namespace
{
	// names in input order through the collation, as the first pass writes them
	std::vector<std::string> writeNames(std::string const & file, std::string const & tmp, unsigned int const n)
	{
		std::mt19937 rng(4);
		std::vector<BamAlignment> input;
		std::vector<std::string> names;
		for (unsigned int i = 0; i < n; ++i)
		{
			std::string const name = "r" + std::to_string(rng() % (n / 2 + 1)) + ":" + std::to_string(i % 7);
			uint32_t const flags = (i % 5 == 0) ? 0x941 : (rng() % 2 ? 0x41 : 0x81);
			input.push_back(makeRead(name, flags, static_cast<int32_t>(i)));
			names.push_back(name);
		}
		VectorDecoder reader(input);
		tarvic::alnio::CircularHashCollatingBamDecoder C(reader, tmp, 0x900, 2, 4000);
		tarvic::alnio::BamInputCallback cb(file);
		C.setInputCallback(&cb);
		std::pair<BamAlignment const *, BamAlignment const *> P;
		while (C.tryPair(P))
		{
		}
		cb.finish();
		return names;
	}
}

TEST(NameArray, NameFileRoundTripsAndIsGzip)
{
	ScratchDir dir;
	std::vector<std::string> const names = writeNames(dir("names"), dir("tmp"), 3000);
	tarvic::alnio::NameInput in(dir("names"));
	std::string s;
	for (auto const & want : names)
	{
		ASSERT_TRUE(in.get(s));
		ASSERT_EQ(s, want);
	}
	EXPECT_FALSE(in.get(s));
	std::string const cmd = "gzip -t " + dir("names");
	EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(NameArray, ForwardLookupByRank)
{
	ScratchDir dir;
	std::vector<std::string> const names = writeNames(dir("names"), dir("tmp"), 50);
	{
		NameArray A(dir("names"));
		EXPECT_EQ(A[0], names[0]);
		EXPECT_EQ(A.cursor, 0); // exactly one name read
	}
	NameArray A(dir("names"));
	EXPECT_EQ(A[5], names[5]);
	EXPECT_EQ(A[5], names[5]);
	EXPECT_EQ(A.cursor, 5);
	EXPECT_EQ(A[49], names[49]);
	EXPECT_THROW(A[48], tarvic::exception::TarvicException);
	EXPECT_THROW(A[50], tarvic::exception::TarvicException);
}

TEST(NameArray, DamagedFilesAreErrors)
{
	ScratchDir dir;
	writeNames(dir("names"), dir("tmp"), 200);
	std::ifstream in(dir("names"), std::ios::binary);
	std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// without its trailer the gzip stream is cut: reading it to the end must fail
	std::ofstream(dir("cut"), std::ios::binary) << data.substr(0, data.size() - 4);
	NameArray A(dir("cut"));
	EXPECT_THROW(A[199], tarvic::exception::TarvicException);
	EXPECT_THROW(NameArray(dir("missing")), tarvic::exception::TarvicException);
}
