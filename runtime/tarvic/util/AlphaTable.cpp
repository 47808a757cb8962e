/*
 * Marks ASCII letters with 1 and every other byte 0.
 */
#include <tarvic/util/AlphaTable.hpp>

tarvic::util::AlphaTable::AlphaTable()
{
	for (unsigned int i = 0; i < 256; ++i)
		A[i] = ((i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z')) ? 1 : 0;
}
