/*
 * BamInputCallback: an input callback of the collating decoder that writes the read-name file:
 * one gzip stream (buffer 65536, default level) holding the serialised read name of every
 * alignment, in input order, so that the n-th name is that of the alignment of rank n.
 *
 * finish() ends the gzip stream and flushes the file; it throws a TarvicException when either
 * fails. Call it once the input is read. The destructor finishes what finish() has not, without
 * throwing (and leaves the stream without its trailer while an exception unwinds).
 */
#ifndef TARVIC_ALNIO_BAMINPUTCALLBACK_HPP
#define TARVIC_ALNIO_BAMINPUTCALLBACK_HPP

#include <tarvic/alnio/CollatingBamDecoderAlignmentInputCallback.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/lz/GzipOutputStream.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamInputCallback : public CollatingBamDecoderAlignmentInputCallback
		{
			typedef BamInputCallback this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			std::string const filename;
			tarvic::aio::OutputStreamInstance::unique_ptr_type PCOS;
			tarvic::lz::GzipOutputStream::unique_ptr_type PGZ;
			std::string name;

			explicit BamInputCallback(std::string const & filename);
			~BamInputCallback() override;

			void operator()(BamAlignment const & A) override;
			void finish();
		};
	}
}
#endif
