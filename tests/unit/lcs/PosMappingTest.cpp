/*
 * Checks how PosMapping::mapBA turns a position of b into a position of a. Scripts in text form
 * become traces through setTrace, the mapping is built from the trace and both ranges, and its
 * answers are compared with fixed pairs or with naiveMap, a slow walk over the same text.
 */
#include "lcs/TraceText.hpp"

#include <tarvic/lcs/PosMapping.hpp>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using tarvic::lcs::AlignmentTraceContainer;
using tarvic::lcs::PosMapping;
typedef std::pair<int64_t, int64_t> result_type;

namespace
{
	// mapBA by walking the script: find the step that consumes b position y (or the end), then
	// the first step from there on that consumes a
	result_type naiveMap(std::string const & script, uint64_t abpos, uint64_t bbpos, uint64_t bepos, uint64_t y)
	{
		if (y < bbpos || y > bepos)
			return result_type(-1, -1);
		// In "+III-D" from 0, y = 1 stops at t = 1 with a = 1; u then runs to 4, giving (1, -3).
		// For y == bepos no step matches, so the walk ends behind the script with a at the end of
		// its range.
		uint64_t a = abpos, b = bbpos, t = 0;
		for (; t < script.size(); ++t)
		{
			bool const advB = script[t] == '+' || script[t] == '-' || script[t] == 'I';
			if (advB && b == y)
				break;
			if (script[t] != 'I')
				++a;
			if (advB)
				++b;
		}
		uint64_t u = t;
		while (u < script.size() && script[u] == 'I')
			++u;
		return result_type(a, static_cast<int64_t>(t) - static_cast<int64_t>(u));
	}

	uint64_t count(std::string const & s, std::string const & which)
	{
		uint64_t n = 0;
		for (char c : s)
			n += which.find(c) != std::string::npos;
		return n;
	}
}

TEST(PosMapping, EdgeCases)
{
	struct Case { std::string script; uint64_t abpos, bbpos; std::vector<std::pair<uint64_t, result_type> > lookups; };
	std::vector<Case> const cases = {
		{ "+I+", 0, 0, { { 0, { 0, 0 } }, { 1, { 1, -1 } }, { 2, { 1, 0 } }, { 3, { 2, 0 } }, { 4, { -1, -1 } } } },
		{ "+D+", 0, 0, { { 0, { 0, 0 } }, { 1, { 2, 0 } }, { 2, { 3, 0 } } } },
		{ "+I+", 100, 50, { { 49, { -1, -1 } }, { 50, { 100, 0 } }, { 51, { 101, -1 } }, { 53, { 102, 0 } }, { 54, { -1, -1 } } } },
		{ "", 7, 3, { { 3, { 7, 0 } }, { 2, { -1, -1 } }, { 4, { -1, -1 } } } },
		{ "+III-D", 0, 0, { { 1, { 1, -3 } }, { 3, { 1, -1 } }, { 4, { 1, 0 } }, { 5, { 3, 0 } } } },
	};
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.script);
		AlignmentTraceContainer T;
		orvanetest::setTrace(T, c.script);
		// The end positions follow from the script: a advances on all steps but I, b on all but D.
		uint64_t const aepos = c.abpos + count(c.script, "+-D");
		uint64_t const bepos = c.bbpos + count(c.script, "+-I");
		PosMapping M;
		M = PosMapping(T, c.abpos, aepos, c.bbpos, bepos);
		for (auto const & l : c.lookups)
		{
			SCOPED_TRACE(l.first);
			EXPECT_EQ(M.mapBA(l.first), l.second);
		}
	}
}

TEST(PosMapping, RandomScriptsMatchNaiveWalk)
{
	std::mt19937_64 rng(1029);
	for (unsigned int t = 0; t < 200; ++t)
	{
		// Lengths run from 0 to 299, so empty scripts can occur too.
		std::string script(rng() % 300, '+');
		for (char & c : script)
			c = "++++-IDI"[rng() % 8];
		uint64_t const abpos = rng() % 1000, bbpos = rng() % 1000;
		uint64_t const aepos = abpos + count(script, "+-D");
		uint64_t const bepos = bbpos + count(script, "+-I");
		AlignmentTraceContainer T;
		orvanetest::setTrace(T, script);
		PosMapping const M(T, abpos, aepos, bbpos, bepos);
		// Covers up to two positions outside either end, where (-1, -1) is due; the clamp keeps
		// the unsigned start from wrapping below 0.
		for (uint64_t y = (bbpos >= 2 ? bbpos - 2 : 0); y <= bepos + 2; ++y)
		{
			SCOPED_TRACE(script + " y=" + std::to_string(y));
			ASSERT_EQ(M.mapBA(y), naiveMap(script, abpos, bbpos, bepos, y));
		}
	}
}
