/*
 * Puts the header text out first in either constructor, then formats each binary record directly
 * into the stream as one text line, leaving the check of the stream's state to flush().
 */
#include <tarvic/alnio/SamEncoder.hpp>

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/exception/TarvicException.hpp>

tarvic::alnio::SamEncoder::SamEncoder(std::string const & filename, BamHeader const & rheader)
: PCOS(new tarvic::aio::OutputStreamInstance(filename)), out(*PCOS), header(rheader), aux()
{
	out.write(header.text.data(), header.text.size());
}

tarvic::alnio::SamEncoder::SamEncoder(std::ostream & rout, BamHeader const & rheader)
: PCOS(), out(rout), header(rheader), aux()
{
	out.write(header.text.data(), header.text.size());
}

void tarvic::alnio::SamEncoder::writeBamBlock(uint8_t const * data, uint64_t const n)
{
	BamAlignmentDecoderBase::formatAlignment(out, data, n, header, aux);
	out.put('\n');
}

void tarvic::alnio::SamEncoder::flush()
{
	out.flush();
	// The failure state of a stream is sticky, so this one test also catches errors of earlier
	// writes.
	if (!out)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "SamEncoder: failed to write the SAM output" << std::endl;
		se.finish();
		throw se;
	}
}
