/*
 * BamDecoderWrapper: a serial BAM reader with its BGZF stream and, when given a file name, the
 * opened file. With a copy stream, the compressed input is copied there block by block as it
 * is read. Members go in reverse order: reader, decompressor, file.
 */
#ifndef TARVIC_ALNIO_BAMDECODERWRAPPER_HPP
#define TARVIC_ALNIO_BAMDECODERWRAPPER_HPP

#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>

#include <istream>
#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamDecoderWrapper : public BamAlignmentDecoderWrapper
		{
			private:
			std::unique_ptr<tarvic::aio::InputStreamInstance> ISI;
			std::istream & in;
			tarvic::lz::BgzfInflateStream bgzf;
			BamDecoder decoder;

			public:
			BamDecoderWrapper(std::string const & filename, bool const putrank = false)
			: ISI(new tarvic::aio::InputStreamInstance(filename)), in(*ISI), bgzf(in), decoder(bgzf, putrank) {}
			BamDecoderWrapper(std::istream & rin, bool const putrank = false)
			: in(rin), bgzf(in), decoder(bgzf, putrank) {}
			BamDecoderWrapper(std::istream & rin, std::ostream & copy, bool const putrank = false)
			: in(rin), bgzf(in, copy), decoder(bgzf, putrank) {}

			BamAlignmentDecoder & getDecoder() override { return decoder; }
		};
	}
}
#endif
