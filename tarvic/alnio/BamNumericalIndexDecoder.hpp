/*
 * BamNumericalIndexDecoder: reads a ".numindex" file (see BamNumericalIndexBase) and positions
 * raw decoders on a record number.
 *
 * BamNumericalIndexDecoder(indexname): opens the file, reads count and step; a step of 0 or a
 * file whose size does not match its count and step is an error (TarvicException).
 * getAlignmentCount(): the count. operator[](k): entry k as (block offset, in-block offset);
 * several threads may call it. getRawDecoderAt(bamname, i): an owned raw decoder standing on
 * record i (i < count), at the end of the data (i >= count > 0), or after the header (count 0).
 * A record the index promises but the file lacks is an error ("index and file disagree").
 */
#ifndef TARVIC_ALNIO_BAMNUMERICALINDEXDECODER_HPP
#define TARVIC_ALNIO_BAMNUMERICALINDEXDECODER_HPP
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/alnio/BamNumericalIndexBase.hpp>
#include <tarvic/alnio/BamRawDecoder.hpp>
#include <tarvic/parallel/StdSpinLock.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		struct BamNumericalIndexDecoder : public BamNumericalIndexBase
		{
			explicit BamNumericalIndexDecoder(std::string const & indexname);

			uint64_t getAlignmentCount() const { return count; }
			uint64_t getStep() const { return step; }
			std::pair<uint64_t, uint64_t> operator[](uint64_t const k);
			BamRawDecoder::unique_ptr_type getRawDecoderAt(std::string const & bamname, uint64_t const i);

			[[noreturn]] static void throwDisagree(std::string const & bamname, uint64_t const i);

			private:
			std::unique_ptr<tarvic::aio::InputStreamInstance> in;
			tarvic::parallel::StdSpinLock lock;
			uint64_t count;
			uint64_t step;
			uint64_t entries;
		};
	}
}
#endif
