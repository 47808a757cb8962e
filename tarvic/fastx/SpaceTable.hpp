/*
 * SpaceTable: spaceFlags[c] is true where isspace(c) is non-zero, nonSpaceFlags its negation.
 */
#ifndef TARVIC_FASTX_SPACETABLE_HPP
#define TARVIC_FASTX_SPACETABLE_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <cctype>

namespace tarvic
{
	namespace fastx
	{
		struct SpaceTable
		{
			tarvic::autoarray::AutoArray<bool> spaceFlags;
			tarvic::autoarray::AutoArray<bool> nonSpaceFlags;

			SpaceTable() : spaceFlags(256), nonSpaceFlags(256)
			{
				// All 256 byte values get an entry, so index with an unsigned char, as a plain
				// char may be negative. The flags follow the C locale in force at construction,
				// not later changes.
				for (unsigned int i = 0; i < 256; ++i)
				{
					spaceFlags[i] = std::isspace(static_cast<int>(i)) != 0;
					nonSpaceFlags[i] = !spaceFlags[i];
				}
			}
		};
	}
}
#endif
