/*
 * Builds the digit table at compile time: the constexpr constructor marks '0' to '9', and the
 * macros, started at 0, 64, 128 and 192, expand to one initialiser for each of the 256 byte
 * values.
 */
#include <tarvic/alnio/StrCmpNum.hpp>

namespace
{
	struct DigitTableBuilder
	{
		bool T[256];
		constexpr DigitTableBuilder() : T()
		{
			for (unsigned int i = 0; i < 256; ++i)
				T[i] = (i >= '0' && i <= '9');
		}
	};
	constexpr DigitTableBuilder digitTableBuilder;
}

namespace tarvic
{
	namespace alnio
	{
		bool const StrCmpNum::digit_table[256] = {
#define D(i) digitTableBuilder.T[i]
#define D8(i) D(i), D(i+1), D(i+2), D(i+3), D(i+4), D(i+5), D(i+6), D(i+7)
#define D64(i) D8(i), D8(i+8), D8(i+16), D8(i+24), D8(i+32), D8(i+40), D8(i+48), D8(i+56)
			D64(0), D64(64), D64(128), D64(192)
#undef D64
#undef D8
#undef D
		};
	}
}
