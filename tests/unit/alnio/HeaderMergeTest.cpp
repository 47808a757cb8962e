// Merging of reference lists, read groups and program lines of several headers.
#include <tarvic/alnio/ChromosomeVectorMerge.hpp>
#include <tarvic/alnio/ProgramHeaderLinesMerge.hpp>
#include <tarvic/alnio/ReadGroupVectorMerge.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <chrono>

using namespace tarvic::alnio;

namespace
{
	typedef std::vector<Chromosome> CV;

	Chromosome chr(std::string const & name, uint64_t len, std::string const & kv = std::string())
	{
		Chromosome c(name, len);
		c.setRestKVString(kv);
		return c;
	}

	std::vector<std::string> names(std::vector<Chromosome> const & V)
	{
		std::vector<std::string> N;
		for (Chromosome const & c : V)
			N.push_back(c.name + ":" + std::to_string(c.length));
		return N;
	}

	typedef std::vector<std::vector<uint64_t> > maps_type;
}

TEST(HeaderMergeTest, ReferenceLists)
{
	struct Case
	{
		std::vector<CV> inputs;
		std::vector<std::string> merged;
		maps_type maps;
		bool topological;
	};
	Case const cases[] = {
		// identical lists keep their (unsorted) order
		{ { { chr("z", 5), chr("a", 7) }, { chr("z", 5), chr("a", 7) } }, { "z:5", "a:7" }, { { 0, 1 }, { 0, 1 } }, true },
		{ { { chr("chr1", 10), chr("chr2", 20) }, { chr("chr1", 10), chr("chr3", 30) } }, { "chr1:10", "chr3:30", "chr2:20" }, { { 0, 2 }, { 0, 1 } }, true },
		// conflicting orders: sorted order, not topological
		{ { { chr("chr1", 10), chr("chr2", 20) }, { chr("chr2", 20), chr("chr1", 10) } }, { "chr1:10", "chr2:20" }, { { 0, 1 }, { 1, 0 } }, false },
		// one name, two lengths: the longer first, the other renamed
		{ { { chr("chr1", 100) }, { chr("chr1", 200) } }, { "chr1:200", "chr1':100" }, { { 1 }, { 0 } }, true },
		// unrelated references: pushed in numeric-aware order (chr2, chr10), popped last first
		{ { { chr("chr10", 1) }, { chr("chr2", 1) } }, { "chr10:1", "chr2:1" }, { { 0 }, { 1 } }, true },
		{ {}, {}, {}, true },
	};
	for (Case const & c : cases)
	{
		std::vector<CV const *> P;
		for (CV const & v : c.inputs)
			P.push_back(&v);
		ChromosomeVectorMerge const M(P);
		EXPECT_EQ(c.merged, names(M.chromosomes));
		EXPECT_EQ(c.maps, M.chromosomesmap);
		EXPECT_EQ(c.topological, M.topological);
	}
}

// Assemblies with tens of thousands of contigs: two inputs of 60,000 references that differ in
// one name (so the merge cannot take the identical-lists shortcut). The merge is O(n log n);
// the bound is far above its time even under the sanitizers and far below a quadratic one.
TEST(HeaderMergeTest, ManyReferencesMergeQuickly)
{
	uint64_t const n = 60000;
	CV a, b;
	for (uint64_t i = 0; i < n; ++i)
	{
		a.push_back(chr("contig" + std::to_string(i), 1000 + i));
		b.push_back(chr(i + 1 == n ? std::string("extra") : "contig" + std::to_string(i), 1000 + i));
	}
	auto const start = std::chrono::steady_clock::now();
	ChromosomeVectorMerge const M(std::vector<CV const *>{ &a, &b });
	double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LT(seconds, 10.0);
	EXPECT_TRUE(M.topological);
	ASSERT_EQ(M.chromosomes.size(), n + 1);
	ASSERT_EQ(M.chromosomesmap.size(), 2u);
	for (uint64_t i = 0; i < n; ++i)
	{
		EXPECT_EQ(M.chromosomes[M.chromosomesmap[0][i]].name, a[i].name);
		EXPECT_EQ(M.chromosomes[M.chromosomesmap[1][i]].name, b[i].name);
	}
	// consecutive references of each input keep their order
	for (uint64_t i = 1; i < n; ++i)
		EXPECT_LT(M.chromosomesmap[0][i - 1], M.chromosomesmap[0][i]);
}

TEST(HeaderMergeTest, ReferenceExtraFields)
{
	CV const a = { chr("c", 5, "M5:aa") };
	CV const b = { chr("c", 5, "M5:bb") };
	CV const e = { chr("c", 5) };
	{
		ChromosomeVectorMerge const M(std::vector<CV const *>{ &e, &a, &b }, false);
		ASSERT_EQ(1u, M.chromosomes.size());
		EXPECT_EQ("", M.chromosomes[0].restkv);
	}
	{
		ChromosomeVectorMerge const M(std::vector<CV const *>{ &a, &b }, true);
		EXPECT_EQ((std::vector<std::string>{ "c:5", "c':5" }), names(M.chromosomes));
	}
	{
		// a list that is a prefix of another is a distinct reference, and the order is still
		// a strict weak order (no collapse of aa and ab through the empty list)
		CV const ab = { chr("c", 5, "M5:aa\tUR:x") };
		ChromosomeVectorMerge const M(std::vector<CV const *>{ &e, &a, &ab }, true);
		EXPECT_EQ(3u, M.chromosomes.size());
	}
}

TEST(HeaderMergeTest, ReadGroups)
{
	BamHeader const h0(std::string("@RG\tID:x\tSM:a\n@RG\tID:y\tSM:a\n"));
	BamHeader const h1(std::string("@RG\tID:x\tSM:b\n@RG\tID:y\tSM:a\n@RG\tID:w\tSM:c\n"));
	ReadGroupVectorMerge const M(std::vector<std::vector<ReadGroup> const *>{ &h0.getReadGroups(), &h1.getReadGroups() });
	std::vector<std::string> ids;
	for (ReadGroup const & rg : M.readgroups)
		ids.push_back(rg.id + "/" + rg.fields.at("SM"));
	EXPECT_EQ((std::vector<std::string>{ "w/c", "x/a", "x'/b", "y/a" }), ids);
	EXPECT_EQ((maps_type{ { 1, 3 }, { 2, 3, 0 } }), M.readgroupsmapping);
}

TEST(HeaderMergeTest, ProgramLines)
{
	std::string const t0 = "@PG\tID:aln\tPN:bwa\n@PG\tID:sort\tPN:samtools\tPP:aln\n";
	std::string const t1 = "@PG\tID:aln\tPN:bwa\tVN:1\n";
	std::string const none = "@HD\tVN:1.6\n";
	std::string const t3 = "@PG\tID:mark\tPN:x\n";
	ProgramHeaderLinesMerge const M(std::vector<std::string const *>{ &t0, &t1, &none, &t3 });
	EXPECT_EQ("@PG\tID:aln_0\tPN:bwa\n@PG\tID:sort\tPN:samtools\tPP:aln_0\n"
		"@PG\tID:aln_1\tPN:bwa\tPP:sort\tVN:1\n"
		"@PG\tID:mark\tPN:x\n", M.pgtext);
	EXPECT_EQ("aln_0", M.mapPG(0, "aln"));
	EXPECT_EQ("sort", M.mapPG(0, "sort"));
	EXPECT_EQ("aln_1", M.mapPG(1, "aln"));
	EXPECT_EQ("mark", M.mapPG(3, "mark"));
	try
	{
		M.mapPG(1, "sort");
		ADD_FAILURE() << "no exception";
	}
	catch (tarvic::exception::TarvicException const & e)
	{
		EXPECT_EQ(std::string("Unknown PG id in mapPG: sort\n"), e.what());
	}
	std::string const bad = "@PG\tID:a\n@PG\tID:a\n";
	EXPECT_THROW(ProgramHeaderLinesMerge(std::vector<std::string const *>{ &bad }), tarvic::exception::TarvicException);
}
