// The built-in adapter set: a BAM file in a string that our decoder and samtools read alike.
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamDefaultAdapters.hpp>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace tarvic::alnio;
using namespace orvanetest;

// The decoded records are matched one by one, in order, with the adapter list, and their SAM lines
// are collected for samtools.
TEST(BamDefaultAdapters, DecodesToTheAdapterListWithOursAndSamtools)
{
	auto const & list = BamDefaultAdapters::getAdapterList();
	ASSERT_FALSE(list.empty());
	std::set<std::string> names;
	for (auto const & A : list)
	{
		EXPECT_TRUE(names.insert(A.first).second) << "name used twice: " << A.first;
		EXPECT_EQ(A.second.find_first_not_of("ACGT"), std::string::npos) << A.first;
	}

	std::string const & bam = BamDefaultAdapters::getDefaultAdapters();
	std::istringstream in(bam);
	BamDecoder dec(in);
	std::string ours;
	uint64_t i = 0;
	while (dec.readAlignment())
	{
		BamAlignment const & A = dec.getAlignment();
		// Stops before list[i] could be read past its end if the BAM string held extra records.
		ASSERT_LT(i, list.size());
		EXPECT_EQ(std::string(A.getName()), list[i].first);
		EXPECT_EQ(A.getRead(), list[i].second);
		EXPECT_FALSE(A.isMapped());
		ours += samLine(A, dec.getHeader()) + "\n";
		++i;
	}
	// Catches the opposite case, an adapter missing from the BAM string.
	EXPECT_EQ(i, list.size());

	TempDir dir;
	std::string const file = dir.file("adapters.bam");
	writeFile(file, bam);
	// -u accepts a header without reference sequences, as unmapped adapters need none.
	EXPECT_EQ(status("samtools quickcheck -u " + file), 0);
	EXPECT_EQ(run("samtools view " + file), ours);
}
