/*
 * BamDecoderResetableWrapper: a BAM reader on a file opened by name that can be re-aimed at any
 * interval of virtual offsets (resetStream), always with the header given at construction.
 * No records are delivered before the first resetStream().
 */
#ifndef TARVIC_ALNIO_BAMDECODERRESETABLEWRAPPER_HPP
#define TARVIC_ALNIO_BAMDECODERRESETABLEWRAPPER_HPP

#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>
#include <tarvic/lz/BgzfVirtualOffset.hpp>

#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamDecoderResetableWrapper : public BamAlignmentDecoderWrapper
		{
			private:
			tarvic::aio::InputStreamInstance ISI;
			std::unique_ptr<tarvic::lz::BgzfInflateStream> bgzf;
			BamDecoder decoder;

			public:
			BamDecoderResetableWrapper(std::string const & filename, BamHeader const & header)
			: ISI(filename), bgzf(), decoder(header) {}

			void resetStream(tarvic::lz::BgzfVirtualOffset const & start, tarvic::lz::BgzfVirtualOffset const & end)
			{
				ISI.clear();
				std::unique_ptr<tarvic::lz::BgzfInflateStream> nbgzf(new tarvic::lz::BgzfInflateStream(ISI, start, end));
				decoder.setStream(nbgzf.get());
				bgzf = std::move(nbgzf);
			}

			BamAlignmentDecoder & getDecoder() override { return decoder; }
		};
	}
}
#endif
