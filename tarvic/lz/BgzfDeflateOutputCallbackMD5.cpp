/*
 * Computes the MD5 of a BGZF file as it is written, by hashing the compressed bytes of each block
 * passed to the callback. The first request for the digest closes the hash and caches the hex
 * text, so it should come after the writer's addEOFBlock() if the digest is to cover the whole
 * file.
 */
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <tarvic/aio/OutputStreamInstance.hpp>

namespace tarvic
{
	namespace lz
	{
		BgzfDeflateOutputCallbackMD5::BgzfDeflateOutputCallbackMD5() : digest()
		{
			md5_init(&ctx);
		}

		void BgzfDeflateOutputCallbackMD5::operator()(uint8_t const *, uint64_t, uint8_t const * compressed, uint64_t compressedsize)
		{
			// A non-empty sdigest means md5_finish has run on ctx; later blocks are ignored and
			// the digest stays as first reported.
			if (sdigest.size())
				return;
			// blocks are at most 65536 bytes, so a 32-bit count suffices
			md5_append(&ctx, compressed, static_cast<int>(compressedsize));
		}

		std::string BgzfDeflateOutputCallbackMD5::getDigest()
		{
			if (!sdigest.size())
			{
				md5_finish(&ctx, &digest[0]);
				static char const hex[] = "0123456789abcdef";
				std::string s(32, '0');
				for (unsigned int i = 0; i < 16; ++i)
				{
					// High nibble first: a byte 0xa3 becomes "a3".
					s[2 * i] = hex[digest[i] >> 4];
					s[2 * i + 1] = hex[digest[i] & 0xf];
				}
				sdigest = s;
			}
			return sdigest;
		}

		void BgzfDeflateOutputCallbackMD5::saveDigest(std::ostream & out)
		{
			out << getDigest();
		}

		void BgzfDeflateOutputCallbackMD5::saveDigestAsFile(std::string const & filename)
		{
			std::string const text = getDigest();
			bool ok = false;
			{
				tarvic::aio::OutputStreamInstance out(filename);
				out.write(text.data(), text.size());
				out.flush();
				// The state is read after flush(), so that buffered write errors show, and before
				// the stream goes out of scope.
				ok = static_cast<bool>(out);
			}
			if (!ok)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BgzfDeflateOutputCallbackMD5::saveDigestAsFile(): failed to write " << filename << std::endl;
				se.finish();
				throw se;
			}
		}
	}
}
