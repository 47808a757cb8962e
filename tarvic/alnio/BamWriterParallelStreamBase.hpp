/*
 * BamWriterParallelStreamBase: the output stream (owned when opened by name) and the parallel
 * BGZF writer on it, with t compression threads and 4 x t compression buffers.
 *
 * flush() waits for every block, writes the end-of-file block, flushes the stream and throws a
 * TarvicException for a kept worker error or a failed stream. The destructor never throws: when
 * flush() was never called it writes the buffered blocks but no end-of-file block (as the serial
 * stream base leaves the file unfinished), then the workers are joined and the owned stream is
 * closed.
 */
#ifndef TARVIC_ALNIO_BAMWRITERPARALLELSTREAMBASE_HPP
#define TARVIC_ALNIO_BAMWRITERPARALLELSTREAMBASE_HPP

#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/lz/BgzfDeflateParallel.hpp>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamWriterParallelStreamBase
		{
			typedef tarvic::lz::BgzfDeflateParallel bgzf_type;

			private:
			std::unique_ptr<tarvic::aio::OutputStreamInstance> PCOS;
			std::ostream & COS;
			bgzf_type bgzf;
			bool finished;
			// flush() was called (successful or not): the destructor then leaves the file alone
			bool flushcalled;

			public:
			BamWriterParallelStreamBase(std::ostream & out, uint64_t const threads, int const level = -1);
			BamWriterParallelStreamBase(std::string const & filename, uint64_t const threads, int const level = -1);
			BamWriterParallelStreamBase(BamWriterParallelStreamBase const &) = delete;
			BamWriterParallelStreamBase & operator=(BamWriterParallelStreamBase const &) = delete;
			~BamWriterParallelStreamBase();

			bgzf_type & getStream() { return bgzf; }
			bool isFinished() const { return finished; }
			void flush();
		};

		// holds the stream base so that a writer can list it as its first base class
		struct BamWriterParallelStreamBaseWrapper
		{
			BamWriterParallelStreamBase streambase;

			BamWriterParallelStreamBaseWrapper(std::ostream & out, uint64_t const threads, int const level = -1) : streambase(out, threads, level) {}
			BamWriterParallelStreamBaseWrapper(std::string const & filename, uint64_t const threads, int const level = -1) : streambase(filename, threads, level) {}
		};
	}
}
#endif
