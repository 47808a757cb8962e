/*
 * Converts a text column to a range-checked int32_t by accumulating the magnitude apart from its
 * sign, and builds the exceptions for columns that don't convert.
 */
#include <tarvic/alnio/SamInfoBase.hpp>

#include <tarvic/exception/TarvicException.hpp>

#include <string>

void tarvic::alnio::SamInfoBase::throwNumber(Column const & column, char const * name, char const * suffix)
{
	tarvic::exception::TarvicException se;
	se.getStream() << "tarvic::alnio::SamInfoBase: unable to parse " << std::string(column.a, column.e) << " as number";
	if (name)
		se.getStream() << " for " << name;
	se.getStream() << suffix << "\n";
	se.finish();
	throw se;
}

int32_t tarvic::alnio::SamInfoBase::parseNumberField(Column const & column, char const * name)
{
	// SAM writes numbers as [-+]?[0-9]+
	char const * p = column.a;
	bool const neg = (p != column.e && *p == '-');
	if (p != column.e && (*p == '-' || *p == '+'))
		++p;
	if (p == column.e)
		throwNumber(column, name, "");

	// the magnitude may reach 2^31 for a negative value
	uint64_t const limit = neg ? (static_cast<uint64_t>(1) << 31) : ((static_cast<uint64_t>(1) << 31) - 1);
	uint64_t v = 0;
	bool overflow = false;
	for (; p != column.e; ++p)
	{
		// A character below '0' wraps to a large unsigned value, so one comparison rejects both
		// sides.
		unsigned int const d = static_cast<unsigned char>(*p) - '0';
		if (d > 9)
			throwNumber(column, nullptr, "");
		// v stops growing past the limit, so it cannot wrap, yet later characters are still
		// checked: 99999999999x is reported as no number.
		if (!overflow)
		{
			v = v * 10 + d;
			if (v > limit)
				overflow = true;
		}
	}
	if (overflow)
		throwNumber(column, name, " (out of range)");
	// The magnitude 2147483648 does not fit int32_t, so the negation is done in 64 bits.
	return neg ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
}
