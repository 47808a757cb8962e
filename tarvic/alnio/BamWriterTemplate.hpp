/*
 * BamWriterTemplate: BAM writer over a stream base offering getStream() (a BGZF writer with
 * put/write/registerBlockOutputCallback) and flush().
 *
 * The constructor registers the block callbacks (not owned; they see every block, the header's
 * and the end-of-file block included), normalises a clone of the header and writes it.
 * writeBamBlock() writes the 4-byte length and the record; a record held in the in-memory long
 * CIGAR form (FLAG 0x8000) is written in the standard form (placeholder CIGAR, CG:B:I).
 * flush() completes the file (see BamBlockWriterBase); writing after it is an error.
 *
 * Only flush() writes the end-of-file block. A writer destroyed without flush() leaves the file
 * without it, so that a forgotten flush() does not look complete, and says so on standard error
 * (unless an exception is unwinding: the caller reports that failure itself).
 */
#ifndef TARVIC_ALNIO_BAMWRITERTEMPLATE_HPP
#define TARVIC_ALNIO_BAMWRITERTEMPLATE_HPP

#include <tarvic/alnio/BamAlignmentEncoderBase.hpp>
#include <tarvic/alnio/BamBlockWriterBase.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamSeqEncodeTable.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/EntityBuffer.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallback.hpp>

#include <exception>
#include <iostream>
#include <memory>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		template<typename _stream_base_type>
		struct BamWriterTemplate : public BamAlignmentEncoderBase, public BamBlockWriterBase
		{
			typedef _stream_base_type stream_base_type;
			typedef BamWriterTemplate<stream_base_type> this_type;

			private:
			std::unique_ptr<stream_base_type> Pstreambase;
			stream_base_type & streambase;
			BamSeqEncodeTable seqtab;
			tarvic::fastx::EntityBuffer<uint8_t> buffer;
			std::unique_ptr<BamHeader> uheader;
			BamHeader & header;
			bool flushed;
			// flush() was called, whether it succeeded or not
			bool flushcalled;
			int const uncaughtAtConstruction;

			public:
			BamWriterTemplate(stream_base_type & rstreambase, BamHeader const & rheader,
				std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks = nullptr)
			: streambase(rstreambase), seqtab(), buffer(128), uheader(rheader.uclone()), header(*uheader), flushed(false),
			  flushcalled(false), uncaughtAtConstruction(std::uncaught_exceptions())
			{
				if (callbacks)
					for (auto * cb : *callbacks)
						streambase.getStream().registerBlockOutputCallback(cb);
				header.produceHeader();
				header.serialise(streambase.getStream());
			}

			~BamWriterTemplate() override
			{
				if (!flushcalled && std::uncaught_exceptions() <= uncaughtAtConstruction)
				{
					try
					{
						std::cerr << "[E] BamWriter destroyed without flush(): the output is incomplete (no end-of-file block)" << std::endl;
					}
					catch (...)
					{
					}
				}
			}

			typename std::remove_reference_t<decltype(std::declval<stream_base_type &>().getStream())> & getStream()
			{
				return streambase.getStream();
			}

			/*
			 * Building records in the writer: encodeAlignment(name, refid, pos, mapq, flags, CIGAR
			 * text, next refid, next pos, tlen, bases, qualities, quality offset) empties the
			 * writer's record buffer and encodes one record into it (the text form of
			 * BamAlignmentEncoderBase, with its errors); putAuxNumber(tag, type, value) and
			 * putAuxString(tag, value) append aux fields to it; commit() writes it as one record
			 * (writeBamBlock).
			 */
			void encodeAlignment(
				std::string const & name, int32_t const refid, int32_t const pos, uint32_t const mapq, uint32_t const flags,
				std::string const & cigar, int32_t const nextrefid, int32_t const nextpos, uint32_t const tlen,
				std::string const & seq, std::string const & qual, uint8_t const qualoffset = 33)
			{
				BamAlignmentEncoderBase::encodeAlignment(recordbuffer, seqtab, name, refid, pos, mapq, flags, cigar,
					nextrefid, nextpos, tlen, seq, qual, qualoffset, true);
			}

			template<typename value_type>
			void putAuxNumber(std::string const & tag, char const type, value_type const v)
			{
				BamAlignmentEncoderBase::putAuxNumber(recordbuffer, tag, type, v);
			}

			void putAuxString(std::string const & tag, std::string const & value)
			{
				BamAlignmentEncoderBase::putAuxString(recordbuffer, tag, value);
			}

			void commit()
			{
				writeBamBlock(recordbuffer.begin(), recordbuffer.length);
			}

			private:
			// the record built by encodeAlignment and the aux members, written by commit()
			tarvic::fastx::EntityBuffer<uint8_t> recordbuffer{128};

			public:
			void writeBamBlock(uint8_t const * data, uint64_t const n) override
			{
				if (flushed)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BamWriter: record written after flush()" << std::endl;
					se.finish();
					throw se;
				}
				auto & out = streambase.getStream();
				if (n >= 16 && encodeStandardBigCigar(data, n, buffer))
				{
					data = buffer.begin();
					putLE<std::remove_reference_t<decltype(out)>, uint32_t>(out, static_cast<uint32_t>(buffer.length));
					out.write(reinterpret_cast<char const *>(data), static_cast<unsigned int>(buffer.length));
					return;
				}
				putLE<std::remove_reference_t<decltype(out)>, uint32_t>(out, static_cast<uint32_t>(n));
				out.write(reinterpret_cast<char const *>(data), static_cast<unsigned int>(n));
			}

			void flush() override
			{
				flushcalled = true;
				streambase.flush();
				flushed = true;
			}
		};
	}
}
#endif
