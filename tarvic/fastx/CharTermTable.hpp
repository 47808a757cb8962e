/*
 * CharTermTable: the terminator test of a character read for one terminator byte t.
 *
 * operator[](v) takes the result of a character read, -1 (end of input) to 255, and is true
 * exactly for -1 and for t. The flags are an array of 257 entries whose element 0 stands for -1.
 */
#ifndef TARVIC_FASTX_CHARTERMTABLE_HPP
#define TARVIC_FASTX_CHARTERMTABLE_HPP

#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		struct CharTermTable
		{
			bool flags[257];

			explicit CharTermTable(uint8_t const t)
			{
				for (unsigned int i = 0; i < 257; ++i)
					flags[i] = false;
				flags[0] = true;
				flags[static_cast<unsigned int>(t) + 1] = true;
			}

			bool operator[](int const v) const { return flags[v + 1]; }
		};
	}
}
#endif
