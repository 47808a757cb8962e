/*
 * Marks the ten decimal digits with 1, every other byte 0.
 */
#include <tarvic/util/DigitTable.hpp>

tarvic::util::DigitTable::DigitTable()
{
	for (unsigned int i = 0; i < 256; ++i)
		A[i] = (i >= '0' && i <= '9') ? 1 : 0;
}
