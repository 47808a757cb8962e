/*
 * SamEncoder: writes alignments as SAM text.
 *
 * SamEncoder(fileName, header) opens the named output (owned, closed on destruction);
 * SamEncoder(out, header) writes to a given stream (not owned). Both write the header's text
 * unchanged at once; the header itself is not kept beyond the writer's lifetime, so it must
 * outlive the writer. writeBamBlock() writes one record as a line (formatAlignment + '\n').
 * flush() flushes the stream and throws a TarvicException when the stream has failed
 * (write error, disk full); a program calls it before it reports success.
 */
#ifndef TARVIC_ALNIO_SAMENCODER_HPP
#define TARVIC_ALNIO_SAMENCODER_HPP

#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/alnio/BamBlockWriterBase.hpp>
#include <tarvic/alnio/BamFormatAuxiliary.hpp>
#include <tarvic/alnio/BamHeader.hpp>

#include <memory>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct SamEncoder : public BamBlockWriterBase
		{
			typedef SamEncoder this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			private:
			std::unique_ptr<tarvic::aio::OutputStreamInstance> PCOS;
			std::ostream & out;
			BamHeader const & header;
			BamFormatAuxiliary aux;

			public:
			SamEncoder(std::string const & filename, BamHeader const & rheader);
			SamEncoder(std::ostream & rout, BamHeader const & rheader);
			~SamEncoder() override {}

			void writeBamBlock(uint8_t const * data, uint64_t const n) override;
			void writeAlignment(BamAlignment const & a) override { writeBamBlock(a.data.begin(), a.recordLength); }
			void flush() override;
		};
	}
}
#endif
