/*
 * FastInterval: the part of a FASTA input a record reader covers: record ids [low, high) and
 * byte offsets [fileoffset, fileoffsethigh); the three further values are unused here.
 */
#ifndef TARVIC_FASTX_FASTINTERVAL_HPP
#define TARVIC_FASTX_FASTINTERVAL_HPP
#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		struct FastInterval
		{
			uint64_t low = 0;
			uint64_t high = 0;
			uint64_t fileoffset = 0;
			uint64_t fileoffsethigh = 0;
			uint64_t numsyms = 0;
			uint64_t minlen = 0;
			uint64_t maxlen = 0;

			FastInterval() {}
			FastInterval(uint64_t rlow, uint64_t rhigh, uint64_t rfileoffset, uint64_t rfileoffsethigh)
			: low(rlow), high(rhigh), fileoffset(rfileoffset), fileoffsethigh(rfileoffsethigh) {}
		};
	}
}
#endif
