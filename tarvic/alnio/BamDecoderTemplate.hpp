/*
 * BamDecoderTemplate: BAM reader over a decompressing byte stream (get/read/gcount), such as
 * tarvic::lz::BgzfInflateStream.
 *
 * (decompressor, putrank): reads the header at once and owns it; the stream is borrowed.
 * (header): borrows the header, no stream yet (putrank false); setStream() attaches one.
 * (file name, putrank) for BgzfInflateStream: opens the file and owns file and stream.
 * (input stream, putrank) for BgzfInflateStream: owns a BGZF stream over the caller's stream.
 * Every record is checked (valid(header)) unless disableValidation() was called, or handed out
 * framed only after setFrameOnly() (the caller finishes it, see BamAlignmentDecoder). Errors are the
 * header's and readAlignmentGz()'s TarvicExceptions and those of the stream.
 */
#ifndef TARVIC_ALNIO_BAMDECODERTEMPLATE_HPP
#define TARVIC_ALNIO_BAMDECODERTEMPLATE_HPP

#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>

#include <memory>
#include <string>
#include <type_traits>

namespace tarvic
{
	namespace alnio
	{
		template<typename _decompressor_type>
		struct BamDecoderTemplate : public BamAlignmentDecoder
		{
			typedef _decompressor_type decompressor_type;
			typedef BamDecoderTemplate<decompressor_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			private:
			std::unique_ptr<tarvic::aio::InputStreamInstance> ISI;
			std::unique_ptr<decompressor_type> Pdecompressor;
			decompressor_type * decompressor;
			std::unique_ptr<BamHeader> Pheader;
			BamHeader const * header;

			public:
			BamDecoderTemplate(decompressor_type & rdecompressor, bool const rputrank = false)
			: BamAlignmentDecoder(rputrank), decompressor(&rdecompressor),
			  Pheader(new BamHeader(*decompressor)), header(Pheader.get())
			{
			}

			explicit BamDecoderTemplate(BamHeader const & rheader)
			: BamAlignmentDecoder(false), decompressor(nullptr), header(&rheader)
			{
			}

			BamDecoderTemplate(std::string const & filename, bool const rputrank = false)
				requires std::is_same_v<decompressor_type, tarvic::lz::BgzfInflateStream>
			: BamAlignmentDecoder(rputrank), ISI(new tarvic::aio::InputStreamInstance(filename)),
			  Pdecompressor(new decompressor_type(*ISI)), decompressor(Pdecompressor.get()),
			  Pheader(new BamHeader(*decompressor)), header(Pheader.get())
			{
			}

			BamDecoderTemplate(std::istream & in, bool const rputrank = false)
				requires std::is_same_v<decompressor_type, tarvic::lz::BgzfInflateStream>
			: BamAlignmentDecoder(rputrank), Pdecompressor(new decompressor_type(in)), decompressor(Pdecompressor.get()),
			  Pheader(new BamHeader(*decompressor)), header(Pheader.get())
			{
			}

			void setStream(decompressor_type * rdecompressor) { decompressor = rdecompressor; }

			bool readAlignmentInternal(bool const delayPutRank = false) override
			{
				if (!decompressor)
					return false;
				if (!readAlignmentGz(*decompressor, alignment, header, validate, !frameOnly))
					return false;
				if (!delayPutRank)
					putRank();
				return true;
			}

			BamHeader const & getHeader() const override { return *header; }

			bool setFrameOnly() override
			{
				frameOnly = true;
				return true;
			}
		};
	}
}
#endif
