/*
 * BgzfDeflateParallelContext: the state shared by a BgzfDeflateParallel and its workers.
 *
 * Buffers (deflateB) are recycled through the free list; the caller fills the current buffer
 * (deflatecurobject, or getNoBuffer() when it holds none); full buffers wait in the compress
 * queue; compressed buffers enter the write queue, which releases them one at a time in block
 * order. The error with the smallest error id (2 x block id for a compression error,
 * 2 x block id + 1 for a write error) is kept. Locks: see the members. Lock order:
 * compress-queue lock, then write lock, then error lock; the queues' own locks are innermost.
 *
 * streamWrite() writes one block (or the blocks of a flush info) to the output stream and then
 * calls the block callbacks in registration order; a failed stream is the error "failed to
 * write compressed data to bgzf stream.". Call it with the write lock held.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEPARALLELCONTEXT_HPP
#define TARVIC_LZ_BGZFDEFLATEPARALLELCONTEXT_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/lz/BgzfDeflateBlockIdComparator.hpp>
#include <tarvic/lz/BgzfDeflateBlockIdInfo.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallback.hpp>
#include <tarvic/lz/BgzfThreadQueueElement.hpp>
#include <tarvic/lz/BgzfThreadQueueElementHeapComparator.hpp>
#include <tarvic/parallel/StdMutex.hpp>
#include <tarvic/parallel/StdSynchronousConsecutiveHeap.hpp>
#include <tarvic/parallel/StdSynchronousQueue.hpp>
#include <tarvic/parallel/StdTerminatableSynchronousHeap.hpp>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateParallelContext
		{
			typedef BgzfDeflateParallelContext this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef tarvic::parallel::StdTerminatableSynchronousHeap<BgzfThreadQueueElement, BgzfThreadQueueElementHeapComparator> op_heap_type;
			typedef tarvic::parallel::StdSynchronousConsecutiveHeap<BgzfThreadQueueElement, BgzfDeflateBlockIdInfo, BgzfDeflateBlockIdComparator> write_queue_type;

			static uint64_t getNoBuffer() { return std::numeric_limits<uint64_t>::max(); }
			static uint64_t getNoError() { return std::numeric_limits<uint64_t>::max(); }

			op_heap_type & deflategloblist;
			// serialises writing blocks and everything done with them
			tarvic::parallel::StdMutex deflateoutlock;
			uint64_t deflateoutid;
			uint64_t deflatenextwriteid;
			std::ostream & deflateout;
			bool deflateoutflushed;
			tarvic::autoarray::AutoArray<BgzfDeflateBase::unique_ptr_type> deflateB;
			tarvic::parallel::StdSynchronousQueue<uint64_t> deflatefreelist;
			uint64_t deflatecurobject;
			std::deque<uint64_t> deflatecompqueue;
			BgzfDeflateBlockIdInfo blockidinfo;
			BgzfDeflateBlockIdComparator blockidcomparator;
			write_queue_type deflatewritequeue;
			uint64_t deflateexceptionid;
			std::unique_ptr<tarvic::exception::TarvicException> deflatepse;
			tarvic::parallel::StdMutex deflateexlock;
			// guards deflatecompqueue and the taking of work by the workers
			tarvic::parallel::StdMutex deflateqlock;
			std::ostream * deflateindexstr;
			std::vector<BgzfDeflateOutputCallback *> blockoutputcallbacks;

			BgzfDeflateParallelContext(op_heap_type & rdeflategloblist, std::ostream & rdeflateout, uint64_t const rnumbuffers, int const level, std::ostream * rdeflateindexstr);
			BgzfDeflateParallelContext(BgzfDeflateParallelContext const &) = delete;
			BgzfDeflateParallelContext & operator=(BgzfDeflateParallelContext const &) = delete;
			~BgzfDeflateParallelContext();

			// takes a free buffer (waiting for one) and makes it the current one with the next block id
			void getDefaultDeflateGetCur();

			void streamWrite(uint8_t const * uncompressed, uint64_t const ulen, uint8_t const * compressed, uint64_t const clen);
			void streamWrite(uint8_t const * uncompressed, uint8_t const * compressed, BgzfDeflateZStreamBaseFlushInfo const & FI);

			// keeps ex when id is below the id of the error kept so far
			void setError(uint64_t const id, tarvic::exception::TarvicException const & ex);
			void setError(uint64_t const id, std::exception const & ex);
			bool hasError();
			tarvic::exception::TarvicException getErrorCopy();
		};
	}
}
#endif
