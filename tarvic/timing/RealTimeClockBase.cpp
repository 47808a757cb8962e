/*
 * Peels days, hours, minutes and seconds off t in turn, so that the fraction is left in t for the
 * digit loop.
 */
#include <tarvic/timing/RealTimeClockBase.hpp>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <sstream>

std::string tarvic::timing::RealTimeClockBase::formatTime(double t)
{
	// The negated test also turns NaN into 0; t <= 0 would let it through.
	if (!(t > 0))
		t = 0;

	uint64_t days = 0, hours = 0, mins = 0, secs = 0;
	bool showDays = false, showHours = false, showMins = false, showSecs = false;

	auto whole = [&t]() { return static_cast<uint64_t>(std::floor(t)); };

	if (whole() > 86399)
	{
		days = whole() / 86400;
		t -= static_cast<double>(days) * 86400.0;
		// A larger unit forces every smaller field to print, so 86400 gives "1:00:00:00:0".
		showDays = showHours = showMins = showSecs = true;
	}
	if (whole() > 3599)
	{
		hours = whole() / 3600;
		t -= static_cast<double>(hours) * 3600.0;
		showHours = showMins = showSecs = true;
	}
	if (whole() > 59)
	{
		mins = whole() / 60;
		t -= static_cast<double>(mins) * 60.0;
		showMins = showSecs = true;
	}
	if (whole() != 0)
	{
		secs = whole();
		t -= static_cast<double>(secs);
		showSecs = true;
	}

	std::ostringstream ostr;
	ostr << std::setfill('0');
	if (showDays)
		ostr << days << ":";
	if (showHours)
		ostr << std::setw(2) << hours << ":";
	if (showMins)
		ostr << std::setw(2) << mins << ":";
	if (showSecs)
		ostr << std::setw(2) << secs << ":";

	unsigned int digits = 0;
	// Digits are cut off, not rounded, and the loop stops early once t is exactly 0.
	while (t != 0 && digits < 8)
	{
		t *= 10;
		unsigned int const d = static_cast<unsigned int>(std::floor(t));
		ostr << d;
		t -= d;
		++digits;
	}
	if (!digits)
		ostr << 0;

	return ostr.str();
}
