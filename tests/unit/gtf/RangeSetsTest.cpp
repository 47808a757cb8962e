#include <tarvic/gtf/BAMGTFMap.hpp>
#include <tarvic/gtf/ChromosomeExons.hpp>
#include <tarvic/gtf/RangeSets.hpp>

#include "GtfTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

using tarvic::gtf::Exon;
using tarvic::gtf::GTFData;

namespace
{
	typedef tarvic::geometry::RangeSet<Exon> set_type;
	typedef tarvic::autoarray::AutoArray<Exon const *> result_type;
	typedef tarvic::autoarray::AutoArray<set_type::SearchTodoElement> todo_type;

	std::vector<Exon const *> search(set_type const & S, uint64_t const from, uint64_t const to, result_type & R, todo_type & T)
	{
		uint64_t const c = S.search(Exon(from, to), R, T);
		return std::vector<Exon const *>(R.begin(), R.begin() + c);
	}

	// A GTF file with one gene per chromosome, one transcript per gene and the given exons
	// (1-based inclusive, strand as text).
	struct ExonLine { std::string chr; uint64_t start, end; char strand; };
	std::string gtfOf(std::vector<ExonLine> const & exons)
	{
		std::string text;
		std::string chr;
		uint64_t number = 0;
		for (ExonLine const & e : exons)
		{
			std::string const ids = "gene_id \"G" + e.chr + "\"; transcript_id \"T" + e.chr + "\"; gene_name \"N" + e.chr + "\";";
			if (e.chr != chr)
			{
				chr = e.chr;
				number = 0;
				text += gtftest::line(chr, "gene", "1", "2", "+", ".", ids) + gtftest::line(chr, "transcript", "1", "2", "+", ".", ids);
			}
			if (e.start)
				text += gtftest::line(chr, "exon", std::to_string(e.start), std::to_string(e.end), std::string(1, e.strand), ".",
					ids + " exon_number " + std::to_string(++number) + "; exon_id \"E\";");
		}
		return text;
	}
}

TEST(RangeSet, StackSearchFindsOverlapsOnceInWalkOrder)
{
	std::vector<Exon> const stored = {Exon(9, 20), Exon(0, 6), Exon(10, 12), Exon(5, 6), Exon(0, 64), Exon(7, 7)};
	set_type S(64);
	for (Exon const & E : stored)
		S.insert(E);
	result_type R;
	todo_type T;

	// [5, 10) meets [9, 20) and [0, 6) but not [10, 12); the empty [7, 7) is not stored
	std::vector<Exon const *> const found = search(S, 5, 10, R, T);
	// in the walk's order, node by node from the top level down: [0, 64) at level 5, [9, 20) at
	// level 4, then (the query splits at 8 on level 3) [0, 6) at level 2 and [5, 6) at level -1
	// in the lower part; [10, 12) at level 0 lies outside the upper part [8, 10)
	EXPECT_EQ(found, (std::vector<Exon const *>{&stored[4], &stored[0], &stored[1], &stored[3]}));
	EXPECT_EQ(search(S, 7, 7, R, T), std::vector<Exon const *>{});
	EXPECT_EQ(search(S, 20, 64, R, T), std::vector<Exon const *>{&stored[4]});
	// a query reaching beyond the space finds what lies inside it, each once
	EXPECT_EQ(search(S, 60, 1000, R, T), std::vector<Exon const *>{&stored[4]});

	// the list search finds the same exons
	std::vector<Exon const *> listed = S.search(Exon(5, 10));
	std::vector<Exon const *> sorted = found;
	std::sort(listed.begin(), listed.end());
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(listed, sorted);

	// a set over an empty space holds and finds nothing
	set_type const Z(0);
	EXPECT_EQ(search(Z, 0, 10, R, T), std::vector<Exon const *>{});
}

TEST(RangeSet, StackSearchEqualsABruteForceScan)
{
	std::mt19937_64 gen(21);
	result_type R;
	todo_type T;
	for (uint64_t const n : {1ull, 2ull, 7ull, 64ull, 1000ull, 65537ull})
	{
		SCOPED_TRACE(n);
		std::vector<Exon> exons;
		for (int i = 0; i < 300; ++i)
		{
			uint64_t const from = gen() % n;
			uint64_t const len = (gen() % 4 == 0) ? gen() % (n - from + 1) : std::min<uint64_t>(gen() % 50, n - from);
			exons.push_back(Exon(from, from + len));
		}
		set_type S(n);
		for (Exon const & E : exons)
			S.insert(E);

		for (int q = 0; q < 300; ++q)
		{
			uint64_t const from = gen() % (n + 5);
			uint64_t const to = from + gen() % std::max<uint64_t>(2, (q % 3 == 0) ? std::min<uint64_t>(n, 4096) : 40);
			std::vector<Exon const *> found = search(S, from, to, R, T);
			std::vector<Exon const *> expected;
			for (Exon const & E : exons)
				if (E.getFrom() < E.getTo() && from < to && !E.getInterval().intersection(Exon(from, to).getInterval()).isEmpty())
					expected.push_back(&E);
			std::sort(found.begin(), found.end());
			ASSERT_EQ(found, expected) << "query [" << from << "," << to << ")";
		}
	}
}

TEST(BAMGTFMap, MapsNamesBothWays)
{
	orvanetest::ScratchDirectory dir("orvane_rangesets");
	gtftest::writeFile(dir("a.gtf"), gtfOf({{"chr2", 5, 10, '+'}, {"chrM", 1, 3, '-'}, {"chr1", 1, 2, '+'}}));
	GTFData const G(dir("a.gtf"), 0);
	ASSERT_EQ(G.Vchr, (std::vector<std::string>{"chr1", "chr2", "chrM"}));
	tarvic::alnio::BamHeader const H("@SQ\tSN:chr2\tLN:100\n@SQ\tSN:chrX\tLN:50\n@SQ\tSN:chr1\tLN:10\n");
	tarvic::gtf::BAMGTFMap const M(H, G);
	EXPECT_EQ(M.bamtogtf, (std::vector<int64_t>{1, -1, 0}));
	EXPECT_EQ(M.gtftobam, (std::vector<int64_t>{2, 0, -1}));
}

TEST(RangeSets, SetsPerChromosomeAndStrand)
{
	orvanetest::ScratchDirectory dir("orvane_rangesets");
	// chr3 and chr4 have genes without exons; chr4 and chrM are not in the header
	gtftest::writeFile(dir("a.gtf"), gtfOf({{"chr1", 1, 10, '+'}, {"chr1", 5, 100, '-'}, {"chr1", 8, 7, '+'},
		{"chr3", 0, 0, '+'}, {"chr4", 0, 0, '+'}, {"chrM", 20, 30, '-'}}));
	GTFData const G(dir("a.gtf"), 0);
	ASSERT_EQ(G.Vchr, (std::vector<std::string>{"chr1", "chr3", "chr4", "chrM"}));
	tarvic::alnio::BamHeader const H("@SQ\tSN:chr1\tLN:100\n@SQ\tSN:chr3\tLN:5\n");
	tarvic::gtf::BAMGTFMap const M(H, G);

	tarvic::gtf::RangeSets const S(G, M, H);
	// an exon may end at the reference's end; chromosomes the header lacks keep their last exon end
	EXPECT_EQ(S.sizes, (std::vector<uint64_t>{100, 5, 0, 30}));
	EXPECT_EQ(M.gtftobam, (std::vector<int64_t>{0, 1, -1, -1}));
	result_type R;
	todo_type T;
	std::vector<Exon const *> const all = search(*S.allSets.at(0), 0, 100, R, T);
	ASSERT_EQ(all.size(), 2u);
	EXPECT_EQ(all[0]->start, 5u);
	EXPECT_EQ(all[1]->start, 1u);
	EXPECT_EQ(search(*S.forwardSets.at(0), 0, 100, R, T).size(), 1u);
	EXPECT_EQ(search(*S.reverseSets.at(0), 0, 100, R, T).size(), 1u);
	// the exon ending before it starts is not stored
	EXPECT_EQ(search(*S.allSets.at(0), 6, 8, R, T).size(), 2u);
	EXPECT_EQ(search(*S.allSets.at(1), 0, 10, R, T).size(), 0u);
	EXPECT_EQ(search(*S.allSets.at(2), 0, 10, R, T).size(), 0u);
	EXPECT_EQ(search(*S.reverseSets.at(3), 25, 26, R, T).size(), 1u);
	EXPECT_EQ(orvanetest::thrownMessage([&]() { S.allSets.at(4); }, "none").rfind("AutoArray<", 0), 0u);

	// one base beyond the reference is refused
	tarvic::alnio::BamHeader const Short("@SQ\tSN:chr1\tLN:99\n");
	tarvic::gtf::BAMGTFMap const MS(Short, G);
	EXPECT_EQ(orvanetest::thrownMessage([&]() { tarvic::gtf::RangeSets X(G, MS, Short); }, "none"),
		"tarvic::gtf::RangeSets: for id=0 ref_id_in_bam=0 ref_name=chr1 we have an exon ending at 100 but length in bam is only 99\n");
}

TEST(ChromosomeExons, GroupsByChromosomeInAnnotationOrder)
{
	orvanetest::ScratchDirectory dir("orvane_rangesets");
	// the file's chromosome order is not the sorted one, so the grouping must move exons; chr1
	// holds an empty exon (it ends before it starts)
	gtftest::writeFile(dir("a.gtf"), gtfOf({{"chrM", 20, 30, '-'}, {"chr2", 5, 10, '+'}, {"chr2", 1, 3, '-'},
		{"chr1", 8, 7, '+'}, {"chr1", 40, 50, '+'}}));
	GTFData const G(dir("a.gtf"), 0);
	ASSERT_EQ(G.Vchr, (std::vector<std::string>{"chr1", "chr2", "chrM"}));
	tarvic::alnio::BamHeader const H("@SQ\tSN:chr2\tLN:100\n@SQ\tSN:chr1\tLN:60\n");
	tarvic::gtf::BAMGTFMap const M(H, G);
	tarvic::gtf::ChromosomeExons const C(G, M, H);
	EXPECT_EQ(C.sizes, (std::vector<uint64_t>{60, 100, 30}));

	std::vector<std::vector<uint64_t> > starts(C.size());
	for (uint64_t g = 0; g < C.size(); ++g)
		for (Exon const * E = C.begin(g); E != C.end(g); ++E)
			starts[g].push_back(E->start);
	EXPECT_EQ(starts, (std::vector<std::vector<uint64_t> >{{8, 40}, {5, 1}, {20}}));
	EXPECT_EQ(orvanetest::thrownMessage([&]() { C.begin(3); }, "none").rfind("AutoArray<", 0), 0u);

	// the set of a chromosome holds its non-empty exons, pointing into C
	result_type R;
	todo_type T;
	std::unique_ptr<set_type> const S0 = C.allSet(0);
	std::vector<Exon const *> const found = search(*S0, 0, 60, R, T);
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0], C.begin(0) + 1);
	EXPECT_EQ(search(*C.allSet(1), 0, 100, R, T).size(), 2u);
	EXPECT_EQ(C.allSet(2)->n, 30u);
}
