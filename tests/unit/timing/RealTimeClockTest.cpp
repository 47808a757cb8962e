/*
 * Checks how a number of seconds becomes text, and that a running clock reports a plausible,
 * non-negative time that can be restarted.
 */
#include <tarvic/timing/RealTimeClock.hpp>
#include <gtest/gtest.h>

using tarvic::timing::RealTimeClock;
using tarvic::timing::RealTimeClockBase;

TEST(RealTimeClock, FormatTime)
{
	// Digits after the last colon are the fraction, cut rather than rounded: 0.123456789 gives
	// 12345678, and 59.5 gives 59:5.
	struct { double t; char const * text; } const cases[] = {
		{0, "0"},
		{0.25, "25"},
		{59.5, "59:5"},
		{60, "01:00:0"},
		{65, "01:05:0"},
		{3600, "01:00:00:0"},
		{3725.5, "01:02:05:5"},
		{86399, "23:59:59:0"},
		{86400, "1:00:00:00:0"},
		{90061, "1:01:01:01:0"},
		{10 * 86400 + 5, "10:00:00:05:0"},
		{1.125, "01:125"},
		{0.123456789, "12345678"},
		{-3, "0"},
	};
	for (auto const & c : cases)
		EXPECT_EQ(RealTimeClockBase::formatTime(c.t), c.text) << c.t;
}

TEST(RealTimeClock, ElapsedIsNonNegativeAndRestarts)
{
	RealTimeClock rtc(true);
	double const a = rtc.getElapsedSeconds();
	EXPECT_GE(a, 0.0);
	EXPECT_LT(a, 3600.0);
	rtc.start();
	EXPECT_GE(rtc.getElapsedSeconds(), 0.0);
}
