/*
 * BamRawDecoderBase: the types of the raw BAM record decoder (BamRawDecoderTemplate).
 *
 * RawInterval: the BGZF positions at which a record starts and ends, each a pair (file offset
 * of a BGZF block, offset into that block's uncompressed data); the virtual offset of a
 * position (b, o) is b << 16 | o. The default has both positions (0, 0).
 */
#ifndef TARVIC_ALNIO_BAMRAWDECODERBASE_HPP
#define TARVIC_ALNIO_BAMRAWDECODERBASE_HPP
#include <cstdint>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		struct BamRawDecoderBase
		{
			typedef std::pair<uint64_t, uint64_t> position_type;

			struct RawInterval
			{
				position_type start;
				position_type end;

				RawInterval() : start(0, 0), end(0, 0) {}
				RawInterval(position_type const & rstart, position_type const & rend) : start(rstart), end(rend) {}
			};

			static position_type splitVirtualOffset(uint64_t const v) { return position_type(v >> 16, v & 0xffff); }
			static uint64_t toVirtualOffset(position_type const & p) { return (p.first << 16) | p.second; }
		};
	}
}
#endif
