/*
 * BgzfDeflateParallel: BGZF writer that compresses on worker threads.
 *
 * BgzfDeflateParallel(out, numthreads, numbuffers, level, indexstream): numbuffers compression
 * buffers of one block each, numthreads workers (both at least 1, else a TarvicException). The
 * caller fills buffers with write()/put(); each full buffer is compressed by any free worker and
 * written to out (not owned) strictly in fill order, each block followed by the registered
 * callbacks (registerBlockOutputCallback, not owned, register before writing), which thus run on
 * worker threads, one block at a time, in file order. With an index stream (not owned) the
 * uncompressed and compressed size of each data block are appended as UTF-8-coded numbers.
 * The caller blocks in write()/put() while every buffer is busy.
 *
 * Errors on workers (compression, "failed to write compressed data to bgzf stream.", callbacks,
 * index stream) are kept; the one that comes first in file order wins. The next write()/put()
 * that hands over a full buffer waits for all buffers, then throws a copy of it; flush() throws
 * it too (every time it is called while the error is kept).
 *
 * flush(): compresses and writes what is buffered, waits for all blocks, stops the workers,
 * throws a kept error, else writes the end-of-file block (the callbacks see it, the index does
 * not). Later calls do nothing. The output stream itself is not flushed.
 *
 * Destructor: never throws. When flush() was not called it finishes the stream as flush() does,
 * unless an exception is unwinding or a worker error is kept: then the buffered blocks are
 * written but no end-of-file block, so a failed run does not leave a file that looks complete.
 * finishWithoutEndBlock() ends the stream that way on purpose (the BAM writers use it when their
 * own flush() was not called). A kept error that was never thrown to the caller is written to
 * standard error. The workers are
 * joined, then the context is freed (flushing the index stream).
 */
#ifndef TARVIC_LZ_BGZFDEFLATEPARALLEL_HPP
#define TARVIC_LZ_BGZFDEFLATEPARALLEL_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/BgzfDeflateParallelContext.hpp>
#include <tarvic/parallel/StdThread.hpp>
#include <cstdint>
#include <memory>
#include <ostream>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateParallel
		{
			typedef BgzfDeflateParallel this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			BgzfDeflateParallelContext::op_heap_type deflategloblist;
			BgzfDeflateParallelContext deflatecontext;
			tarvic::autoarray::AutoArray<tarvic::parallel::StdThread::unique_ptr_type> T;
			int const uncaughtAtConstruction;
			bool errorThrown;
			bool endBlockWithheld;

			BgzfDeflateParallel(std::ostream & out, uint64_t const numthreads, uint64_t const numbuffers, int const level, std::ostream * indexstream = nullptr);
			BgzfDeflateParallel(BgzfDeflateParallel const &) = delete;
			BgzfDeflateParallel & operator=(BgzfDeflateParallel const &) = delete;
			~BgzfDeflateParallel();

			void registerBlockOutputCallback(BgzfDeflateOutputCallback * cb);

			void write(char const * data, uint64_t n);
			void put(uint8_t const c);
			void flush();
			// writes what is buffered and waits for every block, but writes no end-of-file
			// block; the writer takes no more data and the destructor adds nothing. A kept
			// worker error is reported by the destructor as usual. Does nothing after flush().
			void finishWithoutEndBlock() noexcept;

			private:
			void flushInternal();
			void drain();
			void joinWorkers() noexcept;
			[[noreturn]] void throwError();
			void checkCurrent();
		};
	}
}
#endif
