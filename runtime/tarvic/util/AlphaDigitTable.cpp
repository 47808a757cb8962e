/*
 * Marks ASCII letters and digits with 1, independent of locale.
 */
#include <tarvic/util/AlphaDigitTable.hpp>

tarvic::util::AlphaDigitTable::AlphaDigitTable()
{
	for (unsigned int i = 0; i < 256; ++i)
		A[i] = ((i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || (i >= '0' && i <= '9')) ? 1 : 0;
}
