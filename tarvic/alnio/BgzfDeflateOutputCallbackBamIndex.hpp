/*
 * BgzfDeflateOutputCallbackBamIndex: a BGZF block callback that builds the BAI/CSI index of the
 * BAM file being written (BamIndexGenerator). Hand it to the writer, and call flush(name) only
 * after the writer has written its last block: a name ending in ".csi" gives a CSI index,
 * otherwise BAI unless the references are too long for it. flush throws on any failure.
 */
#ifndef TARVIC_ALNIO_BGZFDEFLATEOUTPUTCALLBACKBAMINDEX_HPP
#define TARVIC_ALNIO_BGZFDEFLATEOUTPUTCALLBACKBAMINDEX_HPP

#include <tarvic/alnio/BamIndexGenerator.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallback.hpp>

#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BgzfDeflateOutputCallbackBamIndex : public tarvic::lz::BgzfDeflateOutputCallback
		{
			BamIndexGenerator generator;

			BgzfDeflateOutputCallbackBamIndex(std::string const & prefix, unsigned int const verbose = 0, bool const validate = true, bool const debug = false)
			: generator(prefix, verbose, validate, debug) {}

			void operator()(uint8_t const * uncompressed, uint64_t uncompressedsize, uint8_t const *, uint64_t compressedsize) override
			{
				generator.addBlock(uncompressed, compressedsize, uncompressedsize);
			}

			void flush(std::string const & indexname);
			void flush(std::ostream & out, bool const forceCSI) { generator.flush(out, forceCSI); }
		};
	}
}
#endif
