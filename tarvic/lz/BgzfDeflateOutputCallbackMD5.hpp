/*
 * BgzfDeflateOutputCallbackMD5: block callback computing the MD5 digest of the compressed bytes a
 * BGZF writer produces, i.e. of the file as written, end-of-file block included.
 *
 * Register it before the first byte is written; ask for the digest after the writer's
 * addEOFBlock(). getDigest() finishes the digest on its first call and returns it as 32 lower-case
 * hex digits; later calls (and blocks passed after it) do not change the text.
 * saveDigest(out) writes the text; saveDigestAsFile(name) writes it, with no line end, to the
 * named file and throws a TarvicException when the file cannot be written completely.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEOUTPUTCALLBACKMD5_HPP
#define TARVIC_LZ_BGZFDEFLATEOUTPUTCALLBACKMD5_HPP

#include <tarvic/lz/BgzfDeflateOutputCallback.hpp>
#include <tarvic/md5/MD5.hpp>
#include <cstdint>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateOutputCallbackMD5 : public BgzfDeflateOutputCallback
		{
			md5_state_t ctx;
			uint8_t digest[16];
			std::string sdigest;

			BgzfDeflateOutputCallbackMD5();

			void operator()(uint8_t const * uncompressed, uint64_t uncompressedsize, uint8_t const * compressed, uint64_t compressedsize) override;

			std::string getDigest();
			void saveDigest(std::ostream & out);
			void saveDigestAsFile(std::string const & filename);
		};
	}
}
#endif
