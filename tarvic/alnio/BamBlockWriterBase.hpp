/*
 * BamBlockWriterBase: the abstract alignment writer.
 *
 * writeBamBlock(data, n) writes one encoded record of n bytes (without its length prefix);
 * writeAlignment(a) writes a record. flush() completes the output (for BAM: the remaining data,
 * the end-of-file block, the stream flushed) and throws a TarvicException when that fails; a
 * program calls it before it reports success. A writer destroyed without a successful flush()
 * leaves an output that is visibly incomplete (no end-of-file block). Destructors never throw.
 */
#ifndef TARVIC_ALNIO_BAMBLOCKWRITERBASE_HPP
#define TARVIC_ALNIO_BAMBLOCKWRITERBASE_HPP

#include <tarvic/alnio/BamAlignment.hpp>

#include <cstdint>
#include <memory>

namespace tarvic
{
	namespace alnio
	{
		struct BamBlockWriterBase
		{
			typedef std::unique_ptr<BamBlockWriterBase> unique_ptr_type;

			virtual ~BamBlockWriterBase() {}
			virtual void writeBamBlock(uint8_t const * data, uint64_t const n) = 0;
			virtual void writeAlignment(BamAlignment const & a) { writeBamBlock(a.data.begin(), a.recordLength); }
			virtual void flush() = 0;
		};
	}
}
#endif
