/*
 * Writes six indexes one after another into a single file with one generator, then reads the bytes
 * back to check their layout. A block holds its end position, the entries level by level, a
 * directory with an offset and a count per level, and the number of levels. The calls go setup,
 * put for each sample, flush; another setup may follow a flush, but a second flush or a put
 * directly after one throws.
 */
#include <tarvic/index/ExternalMemoryIndexGenerator.hpp>
#include <tarvic/alnio/ReadEndsBase.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

using tarvic::alnio::ReadEndsBase;
typedef tarvic::index::ExternalMemoryIndexGenerator<ReadEndsBase, 9, 2> generator_type;

namespace
{
	struct Names
	{
		std::string index, prefix;
		// The process id keeps test processes running at the same time in one directory from
		// sharing files.
		Names()
		{
			std::string const base = "emig_" + std::to_string(::getpid());
			index = base + ".idx";
			prefix = base + ".idx_sub_tmp";
		}
		// Removes the index and up to eight level files, more than the four levels of the largest
		// case. Declare a Names object before the generator so that it is destroyed after it.
		~Names()
		{
			tarvic::aio::FileRemoval::removeFile(index);
			for (int l = 0; l < 8; ++l)
				tarvic::aio::FileRemoval::removeFile(prefix + "_" + std::to_string(l) + ".ext");
		}
	};

	std::string readFile(std::string const & name)
	{
		std::ifstream in(name, std::ios::binary);
		std::ostringstream out;
		out << in.rdbuf();
		return out.str();
	}

	// Reads eight bytes, most significant first. at() throws if the file is shorter than expected.
	uint64_t number(std::string const & s, uint64_t const pos)
	{
		uint64_t v = 0;
		for (uint64_t i = 0; i < 8; ++i)
			v = (v << 8) | static_cast<uint8_t>(s.at(pos + i));
		return v;
	}

	bool exists(std::string const & name)
	{
		return ::access(name.c_str(), F_OK) == 0;
	}
}

TEST(ExternalMemoryIndexGenerator, LevelsAndBlockLayout)
{
	// An entry is two 8-byte numbers followed by 43 bytes of serialised ReadEndsBase, 59 bytes in
	// all.
	uint64_t const E = 43 + 16;
	struct Case { uint64_t samples; std::vector<uint64_t> levels; };
	// Each level keeps a quarter of the one below, rounded up, until at most 4 entries remain: 17
	// gives 5, then 2. No samples still give one level, with count 0.
	Case const cases[] = {
		{ 0, { 0 } }, { 1, { 1 } }, { 4, { 4 } }, { 5, { 5, 2 } }, { 17, { 17, 5, 2 } }, { 100, { 100, 25, 7, 2 } },
	};
	Names N;
	std::vector<uint64_t> starts, ends;
	{
		generator_type G(N.index, N.prefix);
		for (auto const & C : cases)
		{
			uint64_t const P = G.setup();
			for (uint64_t i = 0; i < C.samples; ++i)
			{
				ReadEndsBase R;
				R.read1IndexInFile = i;
				// Both numbers derive from i, so an entry read back reveals which sample it came
				// from.
				G.put(R, std::make_pair(1000 + i, i % 7));
			}
			uint64_t const end = G.flush();
			starts.push_back(P);
			ends.push_back(end);
			// flush has to leave no level files behind, since the next case uses the same prefix.
			EXPECT_FALSE(exists(N.prefix + "_0.ext"));
			EXPECT_FALSE(exists(N.prefix + "_1.ext"));
		}
	}
	std::string const s = readFile(N.index);
	ASSERT_EQ(s.size(), ends.back());
	for (uint64_t c = 0; c < std::size(cases); ++c)
	{
		Case const & C = cases[c];
		uint64_t const P = starts[c];
		uint64_t const L = C.levels.size();
		uint64_t total = 0;
		for (auto v : C.levels)
			total += v;
		SCOPED_TRACE(C.samples);
		// For 17 samples the levels total 24 entries, so the block takes 8 + 59 * 24 + 16 * 3 + 8
		// = 1480 bytes.
		EXPECT_EQ(ends[c], P + 8 + E * total + 16 * L + 8);
		EXPECT_EQ(number(s, P), ends[c]);
		EXPECT_EQ(number(s, ends[c] - 8), L);
		uint64_t offset = P + 8;
		for (uint64_t l = 0; l < L; ++l)
		{
			uint64_t const dir = P + 8 + E * total + 16 * l;
			EXPECT_EQ(number(s, dir), offset);
			EXPECT_EQ(number(s, dir + 8), C.levels[l]);
			// entry j of level l is sample j * 4^l
			for (uint64_t j = 0; j < C.levels[l]; ++j)
			{
				// Multiplies by 4 once per level: entry 1 of level 2 is sample 16.
				uint64_t sample = j;
				for (uint64_t k = 0; k < l; ++k)
					sample *= 4;
				uint64_t const e = offset + j * E;
				EXPECT_EQ(number(s, e), 1000 + sample);
				EXPECT_EQ(number(s, e + 8), sample % 7);
				std::istringstream in(s.substr(e + 16, 43));
				ReadEndsBase R;
				R.deserialise(in);
				EXPECT_EQ(R.read1IndexInFile, sample);
			}
			offset += E * C.levels[l];
		}
	}
	// An empty index is 8 bytes of end position, one 16-byte directory record and 8 bytes of level
	// count.
	EXPECT_EQ(ends[0], starts[0] + 32);
}

TEST(ExternalMemoryIndexGenerator, FlushTwiceFails)
{
	Names N;
	generator_type G(N.index, N.prefix);
	G.setup();
	G.flush();
	try
	{
		G.flush();
		FAIL();
	}
	catch (tarvic::exception::TarvicException const & e)
	{
		EXPECT_STREQ(e.what(), "ExternalMemoryIndexGenerator::flush(): generator is already flushed\n");
	}
	EXPECT_THROW(G.put(ReadEndsBase(), std::make_pair(0, 0)), tarvic::exception::TarvicException);
	EXPECT_THROW(generator_type(N.index, ""), tarvic::exception::TarvicException);
}
