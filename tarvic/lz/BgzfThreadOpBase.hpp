/*
 * BgzfThreadOpBase: the kinds of work of the threaded BGZF code. The parallel writer uses
 * write_block, compress_block and none (the id-0 start element of its write queue); the
 * decompress and read kinds serve threaded inflaters.
 */
#ifndef TARVIC_LZ_BGZFTHREADOPBASE_HPP
#define TARVIC_LZ_BGZFTHREADOPBASE_HPP

#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		struct BgzfThreadOpBase
		{
			enum tarvic_lz_bgzf_op_type : int32_t
			{
				tarvic_lz_bgzf_op_write_block = 0,
				tarvic_lz_bgzf_op_compress_block = 1,
				tarvic_lz_bgzf_op_decompress_block = 2,
				tarvic_lz_bgzf_op_read_block = 3,
				tarvic_lz_bgzf_op_none = 4
			};
		};
	}
}
#endif
