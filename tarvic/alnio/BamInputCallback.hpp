/*
 * BamInputCallback: an input callback of the collating decoder that writes the read-name file:
 * the serialised read name (length code, bytes) of every alignment, in input order, so that the
 * n-th name is that of the alignment of rank n. The file is gzip: a sequence of members of
 * 64 KiB of data each, compressed at a fast level on one background thread (GzipMemberWriter),
 * so the decoding thread only copies the name bytes (with the batch form, the checking workers
 * serialise the names and the delivering thread appends each batch's bytes at once). Each
 * member records its own size, so that NameInput can inflate several members at once. With compressOnThread false the members are
 * compressed on the calling thread instead (no thread of its own).
 *
 * finish() writes the last member and flushes the file; it throws a TarvicException
 * ("BamInputCallback: failed to write <file>") when any part of the file failed to be written.
 * Call it once the input is read. The destructor finishes what finish() has not, without
 * throwing; while an exception unwinds it only stops the worker and leaves the file incomplete.
 */
#ifndef TARVIC_ALNIO_BAMINPUTCALLBACK_HPP
#define TARVIC_ALNIO_BAMINPUTCALLBACK_HPP

#include <tarvic/alnio/CollatingBamDecoderAlignmentInputCallback.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/lz/GzipMemberWriter.hpp>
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
			tarvic::lz::GzipMemberWriter::unique_ptr_type PGZ;

			explicit BamInputCallback(std::string const & filename, bool const compressOnThread = true);
			~BamInputCallback() override;

			void operator()(BamAlignment const & A) override;
			// the names of a batch serialised on a checking worker, appended here in order
			bool hasBatchForm() const override { return true; }
			void prepareBatch(BamAlignment const * R, uint64_t n, std::vector<char> & out) const override;
			void putBatch(char const * p, uint64_t n) override;
			void finish();
		};
	}
}
#endif
