#include "ExceptionMessage.hpp"

#include <tarvic/lcs/NP.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using tarvic::lcs::NP;

namespace
{
	// unit-cost edit distance by dynamic programming
	int64_t dpDistance(std::string const & a, std::string const & b)
	{
		std::vector<int64_t> prev(b.size() + 1), cur(b.size() + 1);
		for (uint64_t j = 0; j <= b.size(); ++j)
			prev[j] = j;
		for (uint64_t i = 1; i <= a.size(); ++i)
		{
			cur[0] = i;
			for (uint64_t j = 1; j <= b.size(); ++j)
				cur[j] = std::min({ prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1]) });
			std::swap(prev, cur);
		}
		return prev[b.size()];
	}

	// the script turns a into b: match columns pair equal bytes, mismatch columns unequal ones,
	// both strings are consumed, and the number of edit steps is the distance
	void expectValidScript(NP const & np, std::string const & a, std::string const & b, int64_t const d)
	{
		uint64_t i = 0, j = 0;
		int64_t edits = 0;
		for (auto p = np.traceBegin; p != np.traceEnd; ++p)
			switch (*p)
			{
				case NP::StepMatch:
					ASSERT_LT(i, a.size());
					ASSERT_LT(j, b.size());
					EXPECT_EQ(a[i++], b[j++]);
					break;
				case NP::StepMismatch:
					ASSERT_LT(i, a.size());
					ASSERT_LT(j, b.size());
					EXPECT_NE(a[i++], b[j++]);
					++edits;
					break;
				case NP::StepInsertion: ++j; ++edits; break;
				case NP::StepDeletion: ++i; ++edits; break;
				default: FAIL() << "unexpected step";
			}
		EXPECT_EQ(i, a.size());
		EXPECT_EQ(j, b.size());
		EXPECT_EQ(edits, d);
	}

	// a random-access iterator over a text of any length whose every byte is 'A'; nothing is stored
	struct AllA
	{
		typedef std::random_access_iterator_tag iterator_category;
		typedef char value_type;
		typedef int64_t difference_type;
		typedef char const * pointer;
		typedef char reference;
		int64_t i;
		AllA operator+(int64_t const d) const { return AllA{ i + d }; }
		int64_t operator-(AllA const & o) const { return i - o.i; }
		char operator[](int64_t) const { return 'A'; }
		char operator*() const { return 'A'; }
	};

	std::string randomString(std::mt19937_64 & rng, uint64_t const n, unsigned int const alphabet)
	{
		std::string s(n, 'A');
		for (char & c : s)
			c = "ACGT"[rng() % alphabet];
		return s;
	}

	std::string mutate(std::mt19937_64 & rng, std::string s, unsigned int const edits)
	{
		for (unsigned int e = 0; e < edits; ++e)
		{
			uint64_t const p = s.empty() ? 0 : rng() % s.size();
			switch (rng() % 3)
			{
				case 0: if (!s.empty()) s[p] = "ACGT"[rng() % 4]; break;
				case 1: s.insert(s.begin() + p, "ACGT"[rng() % 4]); break;
				default: if (!s.empty()) s.erase(s.begin() + p); break;
			}
		}
		return s;
	}
}

TEST(NP, EdgeCaseScripts)
{
	struct Case { std::string a; std::string b; int64_t d; std::string script; };
	std::vector<Case> const cases = {
		{ "ACGT", "ACGT", 0, "++++" },
		{ "", "", 0, "" },
		{ "", "ACG", 3, "III" },
		{ "ACG", "", 3, "DDD" },
		{ "ACGT", "AGT", 1, "+D++" },
		{ "AGT", "ACGT", 1, "+I++" },
		{ "AAAA", "AA", 2, "++DD" },
		{ "AA", "AAAA", 2, "++II" },
		{ "AC", "CA", 2, "--" },
		{ "ATA", "TAT", 2, "I++D" },
		{ "ACAC", "CACA", 2, "I+++D" },
		{ "GATTACA", "GCATGCT", 4, "+I++D-+-" },
		{ "ACGTACGT", "ACGAACGT", 1, "+++-++++" },
		{ "AAAA", "CCCC", 4, "----" },
		{ "A", "C", 1, "-" },
		{ "ACGT", "TTTTTTACGT", 6, "IIIIII++++" },
	};
	NP np;
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.a + " / " + c.b);
		int64_t const d = np.np(c.a.begin(), c.a.end(), c.b.begin(), c.b.end());
		EXPECT_EQ(d, c.d);
		EXPECT_EQ(np.traceToString(), c.script);
		expectValidScript(np, c.a, c.b, d);
		// a fresh object and the byte interface give the same result
		NP fresh;
		fresh.align(reinterpret_cast<uint8_t const *>(c.a.data()), c.a.size(),
			reinterpret_cast<uint8_t const *>(c.b.data()), c.b.size());
		EXPECT_EQ(fresh.getTraceContainer().traceToString(), c.script);
	}
}

TEST(NP, RandomPairsMatchDynamicProgramming)
{
	std::mt19937_64 rng(29);
	NP np;
	for (unsigned int t = 0; t < 600; ++t)
	{
		// small alphabets and lengths give many ties; related pairs give the aligner's real use
		unsigned int const alphabet = 1 + t % 4;
		std::string const a = randomString(rng, rng() % 40, alphabet);
		std::string const b = (t % 2) ? randomString(rng, rng() % 40, alphabet) : mutate(rng, a, rng() % 8);
		SCOPED_TRACE(a + " / " + b);
		int64_t const d = np.np(a.begin(), a.end(), b.begin(), b.end());
		ASSERT_EQ(d, dpDistance(a, b));
		expectValidScript(np, a, b, d);
	}
	// longer related sequences through the byte-pointer path
	for (unsigned int t = 0; t < 20; ++t)
	{
		std::string const a = randomString(rng, 1000 + rng() % 500, 4);
		std::string const b = mutate(rng, a, rng() % 40);
		uint8_t const * pa = reinterpret_cast<uint8_t const *>(a.data());
		uint8_t const * pb = reinterpret_cast<uint8_t const *>(b.data());
		int64_t const d = np.np(pa, pa + a.size(), pb, pb + b.size());
		ASSERT_EQ(d, dpDistance(a, b));
		expectValidScript(np, a, b, d);
	}
}

TEST(NP, LengthLimitIsAnError)
{
	NP np;
	std::string const b = "A";
	AllA const a0{ 0 };
	AllA const ae{ int64_t(1) << 31 };
	EXPECT_EQ(orvanetest::thrownMessage([&] { np.np(a0, ae, b.begin(), b.end()); }, "none"),
		"[E] NP::np: cannot align strings of lengths 2147483648 and 1: each must be shorter than 2147483648 bytes\n");
	// the same iterator type over a short text aligns as usual
	AllA const below{ 3 };
	EXPECT_EQ(np.np(a0, below, b.begin(), b.end()), 2);
	EXPECT_EQ(np.traceToString(), "+DD");
}

TEST(NP, SlideStopsAtFirstDifferenceOrEnd)
{
	std::string const a = "ACGTACGTACGTAAAA", b = "ACGTACGTACGTAAAC";
	EXPECT_EQ(NP::slide(a.begin(), a.end(), b.begin(), b.end(), 0), 15);
	uint8_t const * pa = reinterpret_cast<uint8_t const *>(a.data());
	uint8_t const * pb = reinterpret_cast<uint8_t const *>(b.data());
	EXPECT_EQ(NP::slide(pa, pa + a.size(), pb, pb + b.size(), 0), 15);
	EXPECT_EQ(NP::slide(pa, pa + a.size(), pb, pb + 10, 2), 8);
	EXPECT_EQ(NP::slide(pa, pa + a.size(), pb, pb + b.size(), 16), 0);
	EXPECT_EQ(NP::slide(pa, pa + a.size(), pb, pb + b.size(), 20), 0);
}

TEST(NP, SelfCheckNeverPairsAByteWithItself)
{
	std::string const a = "ACGTTGCA";
	NP np;
	int64_t const d = np.np(a.begin(), a.end(), a.begin(), a.end(), true);
	// no column of the script pairs position i of a with position i of the same memory
	uint64_t i = 0, j = 0;
	for (auto p = np.traceBegin; p != np.traceEnd; ++p)
	{
		if (*p == NP::StepMatch)
		{
			EXPECT_NE(i, j);
		}
		i += NP::advancesA(*p);
		j += NP::advancesB(*p);
	}
	EXPECT_EQ(i, a.size());
	EXPECT_EQ(j, a.size());
	EXPECT_GT(d, 0);
	// two copies of the same text are different memory: distance 0
	std::string const b = a;
	EXPECT_EQ(np.np(a.begin(), a.end(), b.begin(), b.end(), true), 0);
}
