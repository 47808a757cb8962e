/*
 * FastADefinedBasesTable: the defined bases of FASTA text, the fifteen upper-case letters
 * A, B, C, D, G, H, K, M, R, S, T, U, V, W, Y. Lower-case letters and N are not defined bases.
 *
 * operator[](i) is true for a defined base; an index of 256 or more throws the bounds error of
 * AutoArray::at.
 */
#ifndef TARVIC_FASTX_FASTADEFINEDBASESTABLE_HPP
#define TARVIC_FASTX_FASTADEFINEDBASESTABLE_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		struct FastADefinedBasesTable
		{
			tarvic::autoarray::AutoArray<bool> defined;

			FastADefinedBasesTable() : defined(256)
			{
				for (char const * p = "ABCDGHKMRSTUVWY"; *p; ++p)
					defined[static_cast<uint8_t>(*p)] = true;
			}

			bool operator[](uint64_t const i) const { return defined.at(i); }
		};
	}
}
#endif
