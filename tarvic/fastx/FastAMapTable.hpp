/*
 * FastAMapTable: the normalisation of a byte of FASTA base text. A letter is upper-cased (C
 * locale); the result is kept when it is a defined base (FastADefinedBasesTable), and every other
 * byte (n and N, X, digits, '-', '*', '.', blanks, control bytes, bytes of 128 and above) becomes
 * 'N'.
 */
#ifndef TARVIC_FASTX_FASTAMAPTABLE_HPP
#define TARVIC_FASTX_FASTAMAPTABLE_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/fastx/FastADefinedBasesTable.hpp>

#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		struct FastAMapTable
		{
			tarvic::autoarray::AutoArray<uint8_t> map;

			FastAMapTable() : map(256)
			{
				FastADefinedBasesTable const defined;
				for (unsigned int b = 0; b < 256; ++b)
				{
					unsigned int const u = (b >= 'a' && b <= 'z') ? (b - 'a' + 'A') : b;
					map[b] = defined[u] ? static_cast<uint8_t>(u) : static_cast<uint8_t>('N');
				}
			}

			uint8_t operator[](uint8_t const b) const { return map[b]; }
		};
	}
}
#endif
