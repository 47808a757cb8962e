// The pile-up classes of pileaccord3: run lists, weighted votes and ties, insert columns and the
// accuracy counters. The program's source is compiled into this test with its main renamed.
#define main pileaccord3_main
#include <programs/pileaccord3.cpp>
#undef main

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{
	std::vector<BaseEntry> entries(std::string const & s)
	{
		std::vector<BaseEntry> V;
		for (char const c : s)
			V.emplace_back(c, c == '*' ? 0 : 30);
		return V;
	}

	// the weights of pileaccord3 for the given multipliers (amult, cmult, gmult, tmult, padmult)
	void setWeights(ConsensusAux & caux, std::vector<double> const & mult)
	{
		Settings S;
		S.verbose = 0;
		for (unsigned int i = 0; i < 5; ++i)
			S.mult[i] = mult[i];
		fillWeights(S, caux);
	}

	std::string write(HeapEntry & E, int const refbase, ConsensusAux & caux, ConsensusAccuracy * acc = nullptr, std::string * cons = nullptr)
	{
		std::ostringstream out;
		E.toStream(out, 7, "chr1", refbase, caux, acc, cons);
		EXPECT_TRUE(caux.votesAreZero());
		return out.str();
	}
}

TEST(PileAccord3, PositionLinesAndVotes)
{
	struct Case
	{
		char const * name;
		std::vector<double> mult;
		std::string bases;
		int refbase;
		std::string want;
	};
	std::vector<double> const ones{1, 1, 1, 1, 1};
	Case const cases[] = {
		{ "two A against one C", ones, "ACA", 'A', "chr1\t7\t0\t(A,2,66.6667)(C,1,33.3333)\tA\tA\n" },
		{ "two A against two C is a tie", ones, "CACA", 'A', "chr1\t7\t0\t(A,2,50)(C,2,50)\tA\tN\n" },
		{ "C weighs twice A: one C ties two A", { 1, 2, 1, 1, 1 }, "AAC", 'A', "chr1\t7\t0\t(A,2,66.6667)(C,1,33.3333)\tA\tN\n" },
		{ "A outweighs N", ones, "NA", 'C', "chr1\t7\t0\t(A,1,50)(N,1,50)\tC\tA\n" },
		{ "a single N", ones, "N", 'C', "chr1\t7\t0\t(N,1,100)\tC\tN\n" },
		{ "deletion majority", ones, "*A*", 'G', "chr1\t7\t0\t(*,2,66.6667)(A,1,33.3333)\tG\t*\n" },
		{ "padmult 0: a deletion never wins", { 1, 1, 1, 1, 0 }, "*A*", 'G', "chr1\t7\t0\t(*,2,66.6667)(A,1,33.3333)\tG\tA\n" },
		{ "padmult 0: only deletions give N", { 1, 1, 1, 1, 0 }, "**", 'G', "chr1\t7\t0\t(*,2,100)\tG\tN\n" },
		{ "amult 2: C, G, T weigh half of A", { 2, 1, 1, 1, 1 }, "GACT", 'A', "chr1\t7\t0\t(A,1,25)(C,1,25)(G,1,25)(T,1,25)\tA\tA\n" },
		{ "no reference base: empty field", ones, "TT", -1, "chr1\t7\t0\t(T,2,100)\t\tT\n" },
		{ "lower-case reads vote apart", ones, "aAa", 'a', "chr1\t7\t0\t(A,1,33.3333)(a,2,66.6667)\ta\ta\n" },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.name);
		ConsensusAux caux;
		setWeights(caux, c.mult);
		HeapEntry E;
		E.bases = entries(c.bases);
		EXPECT_EQ(write(E, c.refbase, caux), c.want);
		EXPECT_TRUE(std::is_sorted(E.bases.begin(), E.bases.end()));
	}
}

TEST(PileAccord3, Weights)
{
	ConsensusAux caux;
	setWeights(caux, { 2, 1, 1, 1, 1 });
	EXPECT_EQ(caux.M['A'], 65536u);
	EXPECT_EQ(caux.M['a'], 65536u);
	EXPECT_EQ(caux.M['C'], 32768u);
	EXPECT_EQ(caux.M['t'], 32768u);
	EXPECT_EQ(caux.M['*'], 32768u);
	EXPECT_EQ(caux.M['N'], 1u);
	setWeights(caux, { 1, 1, 1, 1, 0 });
	EXPECT_EQ(caux.M['*'], 0u);
	EXPECT_EQ(caux.M['G'], 65536u);

	struct Case
	{
		std::vector<double> mult;
		char const * message;
	};
	Case const refused[] = {
		{ { 0, 0, 0, 0, 0 }, "must be above 0" },
		{ { 1, -1, 1, 1, 1 }, "cmult must be a finite number" },
		{ { 1, 1, 1, 1, NAN }, "padmult must be a finite number" },
		{ { INFINITY, 1, 1, 1, 1 }, "amult must be a finite number" },
	};
	for (Case const & c : refused)
	{
		SCOPED_TRACE(c.message);
		try
		{
			setWeights(caux, c.mult);
			ADD_FAILURE() << "accepted";
		}
		catch (std::exception const & ex)
		{
			EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos) << ex.what();
		}
	}
}

TEST(PileAccord3, InsertColumns)
{
	ConsensusAux caux;
	setWeights(caux, { 1, 1, 1, 1, 1 });
	ConsensusAccuracy acc(100);
	std::string cons;

	// reads with insertions of lengths 2 and 3 before the position, one read crossing without
	HeapEntry E;
	E.inserts.push_back(entries("GT"));
	E.inserts.push_back(entries("GAC"));
	E.bases = entries("AAA");
	EXPECT_EQ(write(E, 'A', caux, &acc, &cons),
		"chr1\t7\t-3\t(*,1,50)(G,2,100)\tG\n"
		"chr1\t7\t-2\t(*,1,50)(A,1,50)(T,1,50)\tN\n"
		"chr1\t7\t-1\t(*,2,200)(C,1,100)\t*\n"
		"chr1\t7\t0\t(A,3,100)\tA\tA\n");
	EXPECT_EQ(cons, "GNA");
	EXPECT_EQ(acc.insertions, 2u);
	EXPECT_EQ(acc.matches, 1u);
	EXPECT_EQ(acc.refbasesprocessed, 1u);

	// an insertion at the end of a read counts in the span though the read has no base here;
	// pads in an insertion vote with the "*" of the reads that have no insertion
	HeapEntry T;
	T.inserts.push_back(entries("C*"));
	T.inserts.push_back(entries("CC"));
	T.trailinginserts = 1;
	T.bases = entries("C");
	EXPECT_EQ(write(T, -1, caux, &acc, &cons),
		"chr1\t7\t-2\t(C,2,100)\tC\n"
		"chr1\t7\t-1\t(*,1,50)(C,1,50)\tN\n"
		"chr1\t7\t0\t(C,1,100)\t\tC\n");
	EXPECT_EQ(cons, "GNACNC");
	EXPECT_EQ(acc.insertions, 4u);
	EXPECT_EQ(acc.matches + acc.mismatches, 1u);
	EXPECT_EQ(acc.refbasesprocessed, 2u);

	// padmult 0: reads without an insertion add nothing to the vote
	setWeights(caux, { 1, 1, 1, 1, 0 });
	HeapEntry P;
	P.inserts.push_back(entries("T"));
	P.bases = entries("GGG");
	EXPECT_EQ(write(P, 'G', caux),
		"chr1\t7\t-1\t(*,2,200)(T,1,100)\tT\n"
		"chr1\t7\t0\t(G,3,100)\tG\tG\n");
}

TEST(PileAccord3, AccuracyCounters)
{
	ConsensusAux caux;
	setWeights(caux, { 1, 1, 1, 1, 1 });
	ConsensusAccuracy acc(10);
	std::string cons;
	struct Case
	{
		std::string bases;
		int refbase;
	};
	Case const cases[] = {
		{ "AA", 'A' },  // match, histogram 2
		{ "AA", 'a' },  // a lower-case reference never matches: mismatch
		{ "NN", 'N' },  // N against N: mismatch
		{ "**C", 'C' }, // deletion: histogram 0, nothing in the consensus
		{ "GGG", -1 },  // no reference base: neither match nor mismatch
	};
	for (Case const & c : cases)
	{
		HeapEntry E;
		E.bases = entries(c.bases);
		write(E, c.refbase, caux, &acc, &cons);
	}
	EXPECT_EQ(cons, "AANG");
	EXPECT_EQ(acc.matches, 1u);
	EXPECT_EQ(acc.mismatches, 2u);
	EXPECT_EQ(acc.deletions, 1u);
	EXPECT_EQ(acc.refbasesprocessed, 5u);
	EXPECT_EQ(acc.histogram.get(), (std::map<uint64_t, uint64_t>{ { 0, 1 }, { 2, 3 } }));
	std::ostringstream out;
	out << acc;
	EXPECT_EQ(out.str(), "ConsensusAccuracy(matches=1,mismatches=2,insertions=0,deletions=1,refbasesprocessed=5,refbasesexpected=10,refmissing=5,errorrate=0.888889)");

	ConsensusAccuracy total;
	total += acc;
	total += acc;
	EXPECT_EQ(total.matches, 2u);
	EXPECT_EQ(total.refbasesexpected, 20u);
	EXPECT_EQ(total.histogram.get(), (std::map<uint64_t, uint64_t>{ { 0, 2 }, { 2, 6 } }));
}

TEST(PileAccord3, ErrorRateDoesNotWrap)
{
	// more positions than reference bases (an insertion after the last base): nothing is
	// missing, refmissing shows the excess as a negative number
	ConsensusAccuracy over(4);
	over.matches = 4;
	over.insertions = 1;
	over.refbasesprocessed = 5;
	std::ostringstream out;
	out << over;
	EXPECT_EQ(out.str(), "ConsensusAccuracy(matches=4,mismatches=0,insertions=1,deletions=0,refbasesprocessed=5,refbasesexpected=4,refmissing=-1,errorrate=0.2)");

	// nothing at all: 0 / 0, as the stream prints it
	ConsensusAccuracy none;
	std::ostringstream z, want;
	z << none;
	double const zero = 0;
	want << (zero / zero);
	EXPECT_TRUE(std::isnan(none.errorRate()));
	EXPECT_EQ(z.str(), "ConsensusAccuracy(matches=0,mismatches=0,insertions=0,deletions=0,refbasesprocessed=0,refbasesexpected=0,refmissing=0,errorrate=" + want.str() + ")");
}

TEST(PileAccord3, WindowWritesPresentPositionsInOrderAcrossGrowth)
{
	PileUpWindow W;
	W.restart(100);
	// positions far apart make the ring grow while entries are held
	uint64_t const P[] = { 100, 5000, 101, 3000, 100 };
	for (uint64_t const p : P)
		W.at(p).bases.emplace_back('A', 0);
	std::vector<std::pair<uint64_t, uint64_t>> got;
	auto f = [&](uint64_t const p, HeapEntry & E) { got.emplace_back(p, E.bases.size()); };
	W.flushBelow(3000, f);
	EXPECT_EQ(got, (std::vector<std::pair<uint64_t, uint64_t>>{ { 100, 2 }, { 101, 1 } }));
	W.flushAll(f);
	EXPECT_EQ(got, (std::vector<std::pair<uint64_t, uint64_t>>{ { 100, 2 }, { 101, 1 }, { 3000, 1 }, { 5000, 1 } }));
	EXPECT_TRUE(W.empty());
	// a slot used before comes back empty
	W.restart(6000);
	W.at(6000 + 3000 % 1024);
	got.clear();
	W.flushAll(f);
	EXPECT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].second, 0u);
}

TEST(PileAccord3, WindowKeepsEntriesFarAheadApart)
{
	// a long deletion or reference skip puts an entry more than the ring's reach ahead: it waits
	// apart, is found again by later reads and comes out in position order
	PileUpWindow W;
	W.restart(0);
	uint64_t const far1 = 10 * PileUpWindow::maxslots, far2 = 2 * PileUpWindow::maxslots;
	W.at(0).bases.emplace_back('A', 0);
	W.at(far1).bases.emplace_back('C', 0);
	W.at(far2).bases.emplace_back('G', 0);
	W.at(5).bases.emplace_back('T', 0);
	EXPECT_LE(W.slots.size(), PileUpWindow::maxslots);
	std::vector<std::pair<uint64_t, uint64_t>> got;
	auto f = [&](uint64_t const p, HeapEntry & E) { got.emplace_back(p, E.bases.size()); };
	W.flushBelow(far2 - 10, f);
	EXPECT_EQ(got, (std::vector<std::pair<uint64_t, uint64_t>>{ { 0, 1 }, { 5, 1 } }));
	// now far2 is within reach: the entry waiting apart gains the new base
	W.at(far2).bases.emplace_back('G', 0);
	W.at(far2 + 1).bases.emplace_back('G', 0);
	W.at(far2 - 1).bases.emplace_back('G', 0);
	W.at(far1).bases.emplace_back('C', 0);
	W.flushAll(f);
	EXPECT_EQ(got, (std::vector<std::pair<uint64_t, uint64_t>>{ { 0, 1 }, { 5, 1 }, { far2 - 1, 1 }, { far2, 2 }, { far2 + 1, 1 }, { far1, 2 } }));
	EXPECT_TRUE(W.empty());
}
