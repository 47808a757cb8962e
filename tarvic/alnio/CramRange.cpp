/*
 * Turns the text of a range into name, start and end, overlaps two ranges and prints one. Parsing
 * cuts the text at its separators and gives each number to one digit parser, whose refusal becomes
 * an exception quoting the whole text. Overlap and printing work on the parsed fields alone.
 */
#include <tarvic/alnio/CramRange.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <charconv>
#include <limits>

namespace
{
	// digits only; the empty text is 0; false for anything else or a value beyond int64_t
	bool parseDigits(std::string const & s, int64_t & v)
	{
		v = 0;
		if (s.empty())
			return true;
		// from_chars() takes a leading minus itself, so this loop must refuse it: the end of
		// "a:100--5" is "-5" and fails here.
		for (char const c : s)
			if (c < '0' || c > '9')
				return false;
		auto const r = std::from_chars(s.data(), s.data() + s.size(), v);
		return r.ec == std::errc() && r.ptr == s.data() + s.size();
	}

	[[noreturn]] void fail(std::string const & text, char const * why)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "CramRange(): cannot parse CRAM input range " << text << " (" << why << ")";
		se.finish();
		throw se;
	}
}

tarvic::alnio::CramRange::CramRange(std::string const & text) : rname(text), rangestart(0), rangeend(-1)
{
	// The last colon counts, so a name may hold colons when a range follows: "a:b:5-9" is "a:b", 5
	// to 9.
	std::string::size_type const colon = text.rfind(':');
	if (colon == std::string::npos)
		return;
	rname = text.substr(0, colon);
	std::string const rest = text.substr(colon + 1);
	std::string::size_type const minus = rest.find('-');
	if (minus == std::string::npos)
	{
		if (!parseDigits(rest, rangestart))
			fail(text, "part after colon contains no minus and is not a number");
		return;
	}
	if (!parseDigits(rest.substr(0, minus), rangestart))
		fail(text, "start point is not a number");
	if (!parseDigits(rest.substr(minus + 1), rangeend))
		fail(text, "end point is not a number");
}

tarvic::alnio::CramRange tarvic::alnio::CramRange::intersect(CramRange const & rA, CramRange const & rB)
{
	if (rA.rname != rB.rname)
		return CramRange(std::string(), 0, -1);
	// A starts first, so one comparison finds a gap and B has the later start: 100-200 with 150
	// and no end gives 150-200.
	CramRange const & A = (rB.rangestart < rA.rangestart) ? rB : rA;
	CramRange const & B = (rB.rangestart < rA.rangestart) ? rA : rB;
	// no end (-1) is larger than every position
	if (A.rangeend >= 0 && A.rangeend < B.rangestart)
		return CramRange(std::string(), 0, -1);
	int64_t end;
	if (A.rangeend < 0)
		end = B.rangeend;
	else if (B.rangeend < 0)
		end = A.rangeend;
	else
		end = std::min(A.rangeend, B.rangeend);
	return CramRange(A.rname, B.rangestart, end);
}

std::ostream & tarvic::alnio::operator<<(std::ostream & out, CramRange const & R)
{
	return out << R.rname << ":" << R.rangestart << "-" << R.rangeend;
}
