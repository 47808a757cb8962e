/*
 * BamParallelWriter: the BAM writer whose BGZF blocks are compressed and written on worker
 * threads (threads workers, 4 x threads buffers), on a stream or on a file opened by name.
 * Records, header and callbacks are handled as by BamWriter (the callbacks run on the workers,
 * one block at a time in file order). Call flush() to complete the file; it throws a kept
 * worker error or a stream failure. The callbacks (not owned) hold their final results after it.
 */
#ifndef TARVIC_ALNIO_BAMPARALLELWRITER_HPP
#define TARVIC_ALNIO_BAMPARALLELWRITER_HPP

#include <tarvic/alnio/BamWriterParallelStreamBase.hpp>
#include <tarvic/alnio/BamWriterTemplate.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamParallelWriter : public BamWriterParallelStreamBaseWrapper, public BamWriterTemplate<BamWriterParallelStreamBase>
		{
			typedef BamParallelWriter this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			BamParallelWriter(std::ostream & out, uint64_t const threads, BamHeader const & header, int const level = -1,
				std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks = nullptr)
			: BamWriterParallelStreamBaseWrapper(out, threads, level),
			  BamWriterTemplate<BamWriterParallelStreamBase>(BamWriterParallelStreamBaseWrapper::streambase, header, callbacks) {}

			BamParallelWriter(std::string const & filename, uint64_t const threads, BamHeader const & header, int const level = -1,
				std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks = nullptr)
			: BamWriterParallelStreamBaseWrapper(filename, threads, level),
			  BamWriterTemplate<BamWriterParallelStreamBase>(BamWriterParallelStreamBaseWrapper::streambase, header, callbacks) {}
		};
	}
}
#endif
