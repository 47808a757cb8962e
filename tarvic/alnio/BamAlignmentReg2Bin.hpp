/*
 * BamAlignmentReg2Bin: bins of the hierarchical binning index (BAI: minShift 14, depth 5).
 *
 * reg2bin(beg, end, minShift, depth): the smallest bin containing [beg, end).
 * reg2bins(beg, end, A, minShift, depth): every bin overlapping [beg, end), finest level
 * first, written into the growable array A from index 0; returns their number. Bin 0 is
 * listed only when the interval spans more than one level-1 bin, so a record's own bin is
 * always among the bins of its interval.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTREG2BIN_HPP
#define TARVIC_ALNIO_BAMALIGNMENTREG2BIN_HPP

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentReg2Bin
		{
			static int64_t reg2bin(int64_t beg, int64_t end, unsigned int const minShift = 14, unsigned int const depth = 5)
			{
				end -= 1;
				int64_t t = ((static_cast<int64_t>(1) << (3 * depth)) - 1) / 7;
				unsigned int s = minShift;
				for (unsigned int level = depth; level > 0; --level)
				{
					if ((beg >> s) == (end >> s))
						return t + (beg >> s);
					s += 3;
					t -= static_cast<int64_t>(1) << (3 * (level - 1));
				}
				return 0;
			}

			template<typename array_type>
			static uint64_t reg2bins(int64_t beg, int64_t end, array_type & A, unsigned int const minShift = 14, unsigned int const depth = 5)
			{
				if (end <= beg)
					return 0;
				end -= 1;
				int64_t t = ((static_cast<int64_t>(1) << (3 * depth)) - 1) / 7;
				unsigned int s = minShift;
				uint64_t o = 0;
				int64_t last = 0;
				for (unsigned int level = depth; level > 0; --level)
				{
					int64_t const lo = (beg >> s) + t;
					int64_t const hi = (end >> s) + t;
					for (int64_t b = lo; b <= hi; ++b)
						A.push(o, static_cast<typename array_type::value_type>(b));
					last = hi - lo + 1;
					s += 3;
					t -= static_cast<int64_t>(1) << (3 * (level - 1));
				}
				if (last != 1)
					A.push(o, static_cast<typename array_type::value_type>(0));
				return o;
			}
		};
	}
}
#endif
