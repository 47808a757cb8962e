/*
 * FastATwoBitTable: two-bit code of a base letter (C/c 1, G/g 2, T/t 3, every other byte 0).
 * operator()(text) folds the codes of a NUL-terminated text, first letter most significant,
 * and adds 1, so that the empty text gives 1; a null pointer gives 0.
 */
#ifndef TARVIC_FASTX_FASTATWOBITTABLE_HPP
#define TARVIC_FASTX_FASTATWOBITTABLE_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		struct FastATwoBitTable
		{
			tarvic::autoarray::AutoArray<uint8_t> table;

			FastATwoBitTable() : table(256)
			{
				table['C'] = table['c'] = 1;
				table['G'] = table['g'] = 2;
				table['T'] = table['t'] = 3;
			}

			uint8_t operator[](char const c) const { return table[static_cast<uint8_t>(c)]; }

			uint64_t operator()(char const * c) const
			{
				if (!c)
					return 0;
				uint64_t v = 0;
				for (; *c; ++c)
					v = (v << 2) | (*this)[*c];
				return v + 1;
			}
		};
	}
}
#endif
