/*
 * Fills lookup tables once, in the constructor: signs are found by character value, decimal limits
 * by integer size in bytes. Each limit is split into a prefix and a last digit, so it can be
 * compared without computing a value beyond it.
 */
#include <tarvic/math/DecimalNumberParserBase.hpp>

#include <initializer_list>

namespace
{
	uint64_t decimalDigits(uint64_t v)
	{
		uint64_t d = 1;
		while (v >= 10)
		{
			v /= 10;
			++d;
		}
		return d;
	}
}

tarvic::math::DecimalNumberParserBase::DecimalNumberParserBase()
{
	for (unsigned int i = 0; i < 256; ++i)
	{
		signTable[i] = (i == '+' || i == '-') ? 1 : 0;
		negativeSignTable[i] = (i == '-') ? 1 : 0;
	}

	// Sizes without an entry below, such as 3, keep zeros.
	for (unsigned int k = 0; k < 9; ++k)
	{
		unsignedDigits[k] = signedDigits[k] = negativeDigits[k] = 0;
		unsignedPrefixMax[k] = unsignedLastMax[k] = 0;
		idiv10[k] = signedLastMax[k] = indiv10[k] = negativeLastMax[k] = 0;
	}

	for (unsigned int k : {1u, 2u, 4u, 8u})
	{
		// Shifting by 64 would be undefined, hence the special case. For k = 1, umax 255 splits
		// into 25 and 5, smax 127 into 12 and 7, smin -128 into -12 and 8.
		uint64_t const umax = (k == 8) ? ~uint64_t(0) : ((uint64_t(1) << (8 * k)) - 1);
		int64_t const smax = static_cast<int64_t>(umax >> 1);
		// the minimum is -smax - 1; its magnitude smax + 1 is computed without overflow
		uint64_t const nmag = static_cast<uint64_t>(smax) + 1;
		int64_t const smin = -smax - 1;

		unsignedDigits[k] = decimalDigits(umax);
		signedDigits[k] = decimalDigits(static_cast<uint64_t>(smax));
		negativeDigits[k] = decimalDigits(nmag);
		unsignedPrefixMax[k] = umax / 10;
		unsignedLastMax[k] = umax % 10;
		idiv10[k] = smax / 10;
		signedLastMax[k] = smax % 10;
		indiv10[k] = smin / 10;
		negativeLastMax[k] = -(smin % 10);
	}
}
