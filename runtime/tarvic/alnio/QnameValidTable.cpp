/*
 * Builds the read name table at compile time: the builder's constructor tests each byte value, and
 * the macros expand to the 256 initialisers that copy its results. Static constructors elsewhere
 * can therefore already use the table.
 */
#include <tarvic/alnio/QnameValidTable.hpp>

#include <array>

namespace
{
	struct QnameTableBuilder
	{
		bool T[256];
		constexpr QnameTableBuilder() : T()
		{
			for (unsigned int i = 0; i < 256; ++i)
				T[i] = (i >= 0x21 && i <= 0x7E && i != 0x40);
		}
	};
	constexpr QnameTableBuilder qnameTableBuilder;
}

namespace tarvic
{
	namespace alnio
	{
		bool const qnameValidTable[256] = {
#define Q(i) qnameTableBuilder.T[i]
#define Q8(i) Q(i), Q(i+1), Q(i+2), Q(i+3), Q(i+4), Q(i+5), Q(i+6), Q(i+7)
#define Q64(i) Q8(i), Q8(i+8), Q8(i+16), Q8(i+24), Q8(i+32), Q8(i+40), Q8(i+48), Q8(i+56)
			Q64(0), Q64(64), Q64(128), Q64(192)
#undef Q64
#undef Q8
#undef Q
		};
	}
}
