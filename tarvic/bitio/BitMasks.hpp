/*
 * BitMasks: the constant tables of the tarvic::bitio bit order, in which bit j of a 64-bit word
 * is the mask 1 << (63 - j) (bit 0 is the most significant bit).
 *
 * mask[j]: the mask of bit j; invmask[j]: its complement; insmask[2j + b]: the value OR-ed in
 * to store b in bit j (0 for b = 0, mask[j] for b = 1).
 */
#ifndef TARVIC_BITIO_BITMASKS_HPP
#define TARVIC_BITIO_BITMASKS_HPP

#include <array>
#include <cstdint>

namespace tarvic
{
	namespace bitio
	{
		namespace bitmasks_detail
		{
			constexpr std::array<uint64_t, 64> makeMasks(bool const inverted)
			{
				std::array<uint64_t, 64> A{};
				for (unsigned int j = 0; j < 64; ++j)
					A[j] = inverted ? ~(uint64_t(1) << (63 - j)) : (uint64_t(1) << (63 - j));
				return A;
			}

			constexpr std::array<uint64_t, 128> makeInsMasks()
			{
				std::array<uint64_t, 128> A{};
				for (unsigned int j = 0; j < 64; ++j)
				{
					A[2 * j] = 0;
					A[2 * j + 1] = uint64_t(1) << (63 - j);
				}
				return A;
			}
		}

		struct BitMasks
		{
			static constexpr std::array<uint64_t, 64> mask = bitmasks_detail::makeMasks(false);
			static constexpr std::array<uint64_t, 64> invmask = bitmasks_detail::makeMasks(true);
			static constexpr std::array<uint64_t, 128> insmask = bitmasks_detail::makeInsMasks();
		};
	}
}
#endif
