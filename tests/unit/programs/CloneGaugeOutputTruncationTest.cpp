// clonegauge's early truncation of an existing output: which names it empties ahead of the second
// pass, and that it empties only those (and nothing without a helper to spare). The program's
// source is compiled into this test.
#include <programs/clonegauge/OutputTruncation.cpp>

#include "ScratchDirectory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	void writeFile(std::string const & name, std::string const & data)
	{
		std::ofstream out(name, std::ios::binary);
		out << data;
	}
	uint64_t sizeOf(std::string const & name)
	{
		std::error_code ec;
		return std::filesystem::file_size(name, ec);
	}
}

TEST(CloneGaugeOutputTruncation, EmptiesOnlyExistingRegularFiles)
{
	orvanetest::ScratchDirectory D("orvane_cg");
	writeFile(D("full"), "old output");
	writeFile(D("empty"), "");
	writeFile(D("target"), "linked output");
	ASSERT_EQ(symlink(D("target").c_str(), D("link").c_str()), 0);
	ASSERT_EQ(mkfifo(D("fifo").c_str(), 0600), 0);
	ASSERT_EQ(mkdir(D("dir").c_str(), 0700), 0);

	struct Case { std::string name, path, file; };
	std::vector<Case> const cases = {
		{D("full"), D("full"), D("full")},
		{"file:" + D("full"), D("full"), D("full")},
		{D("link"), D("link"), D("target")},       // the user's link: its target is the output
		{D("empty"), "", D("empty")},
		{D("missing"), "", ""},
		{D("fifo"), "", ""},                        // never opened: a reader-less FIFO would block
		{D("dir"), "", ""},
		{"-", "", ""},
		{"", "", ""},
		{"abc:" + D("full"), "", ""},               // no factory for "abc": a file of that name, missing
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(clonegauge::OutputTruncation::truncatablePath(c.name), c.path);
	}

	// without a helper to spare nothing is touched
	{
		clonegauge::OutputTruncation t(D("full"), false);
	}
	EXPECT_EQ(sizeOf(D("full")), 10u);

	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		clonegauge::OutputTruncation t(c.name, true);
		t.wait();
		if (!c.path.empty())
		{
			EXPECT_EQ(sizeOf(c.file), 0u);
		}
	}
	// the link stays a link; the other files are as they were
	struct stat sb;
	ASSERT_EQ(lstat(D("link").c_str(), &sb), 0);
	EXPECT_TRUE(S_ISLNK(sb.st_mode));
	EXPECT_FALSE(std::filesystem::exists(D("missing")));
	EXPECT_TRUE(std::filesystem::is_directory(D("dir")));
}
