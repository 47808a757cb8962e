/*
 * BgzfInflateZStreamBase: the raw-deflate decoder of one BGZF block decoder (libdeflate).
 * zdecompress(in, inlen, out, outlen) decodes exactly one deflate stream of exactly inlen bytes
 * into exactly outlen bytes; anything else (bad data, more or fewer bytes, data after the
 * end of the deflate stream) is the TarvicException
 * "BgzfInflateZStreamBase::zdecompress(): inflate failed".
 * computeCrc(data, n) is the CRC-32 of n bytes.
 */
#ifndef TARVIC_LZ_BGZFINFLATEZSTREAMBASE_HPP
#define TARVIC_LZ_BGZFINFLATEZSTREAMBASE_HPP

#include <cstdint>

struct libdeflate_decompressor;

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateZStreamBase
		{
			BgzfInflateZStreamBase();
			~BgzfInflateZStreamBase();
			BgzfInflateZStreamBase(BgzfInflateZStreamBase const &) = delete;
			BgzfInflateZStreamBase & operator=(BgzfInflateZStreamBase const &) = delete;

			void zinit();
			// the decoder keeps no state between blocks; kept for callers that reset explicitly
			void zreset() {}
			void zdecompress(uint8_t const * in, uint64_t inlen, char * out, uint64_t outlen);
			static uint32_t computeCrc(uint8_t const * data, uint64_t n);

			private:
			libdeflate_decompressor * decompressor;
		};
	}
}
#endif
