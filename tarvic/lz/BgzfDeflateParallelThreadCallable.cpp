/*
 * Runs a worker's loop: take an operation from the heap, pick the buffer under the queue lock,
 * then compress or write it with that lock released. Buffers are compressed in parallel but
 * written one at a time, in block id order. A finished compression feeds the write queue, and a
 * finished write releases the next id and frees the buffer. A failed block takes the same steps,
 * so that the chain does not stop.
 */
#include <tarvic/lz/BgzfDeflateParallelThreadCallable.hpp>
#include <tarvic/parallel/ParallelAssert.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <tarvic/util/UTF8.hpp>
#include <stdexcept>

void tarvic::lz::BgzfDeflateParallelThreadCallable::compressBuffer(uint64_t const objectid)
{
	BgzfDeflateBase & B = *(deflatecontext.deflateB[objectid]);
	uint64_t const blockid = B.blockid;
	try
	{
		BgzfDeflateZStreamBaseFlushInfo const BDZSBFI = B.flush(true);
		// Bytes left over would be lost, because the buffer is recycled once its blocks are
		// written.
		TARVIC_PARALLEL_ASSERT(!BDZSBFI.movesize, "!BDZSBFI.movesize");
		B.compsize = BDZSBFI.getCompressedSize();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		deflatecontext.setError(2 * blockid, ex);
		B.compsize = 0;
		// With zero blocks writeBuffer() writes nothing for this id but still advances the order.
		// Without the reset, flush info from an earlier use could remain.
		B.flushinfo = BgzfDeflateZStreamBaseFlushInfo();
	}
	catch (std::exception const & ex)
	{
		deflatecontext.setError(2 * blockid, ex);
		B.compsize = 0;
		B.flushinfo = BgzfDeflateZStreamBaseFlushInfo();
	}

	tarvic::parallel::ScopeStdMutex slock(deflatecontext.deflateqlock);
	deflatecontext.deflatewritequeue.enque(&deflatecontext.deflategloblist, BgzfThreadQueueElement(tarvic_lz_bgzf_op_write_block, objectid, blockid));
}

void tarvic::lz::BgzfDeflateParallelThreadCallable::writeBuffer(uint64_t const objectid)
{
	BgzfDeflateBase & B = *(deflatecontext.deflateB[objectid]);
	tarvic::parallel::ScopeStdMutex wlock(deflatecontext.deflateoutlock);
	uint64_t const blockid = B.blockid;
	TARVIC_PARALLEL_ASSERT(blockid == deflatecontext.deflatenextwriteid,
		"deflatecontext.deflateB[objectid]->blockid == deflatecontext.deflatenextwriteid");

	try
	{
		BgzfDeflateZStreamBaseFlushInfo const & FI = B.flushinfo;
		deflatecontext.streamWrite(B.inbuf.pa, B.outbuf.outbuf.begin(), FI);
		// Reached only when streamWrite() did not throw, so a buffer that failed there gets no
		// index entry.
		if (deflatecontext.deflateindexstr && (FI.blocks == 1 || FI.blocks == 2))
		{
			std::ostream & idx = *deflatecontext.deflateindexstr;
			tarvic::util::UTF8::encodeUTF8(FI.block_a_u, idx);
			tarvic::util::UTF8::encodeUTF8(FI.block_a_c, idx);
			if (FI.blocks == 2)
			{
				tarvic::util::UTF8::encodeUTF8(FI.block_b_u, idx);
				tarvic::util::UTF8::encodeUTF8(FI.block_b_c, idx);
			}
			if (!idx)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BgzfDeflateParallel: failed to write index stream" << std::endl;
				se.finish();
				throw se;
			}
		}
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		deflatecontext.setError(2 * blockid + 1, ex);
	}
	catch (std::exception const & ex)
	{
		deflatecontext.setError(2 * blockid + 1, ex);
	}

	// Runs after an error too: later blocks wait for this id to advance, and drain() would
	// otherwise wait forever for their buffers.
	deflatecontext.deflatenextwriteid += 1;
	deflatecontext.deflatewritequeue.setReadyFor(&deflatecontext.deflategloblist,
		BgzfThreadQueueElement(tarvic_lz_bgzf_op_write_block, 0, deflatecontext.deflatenextwriteid));
	// Comes last, because the caller may refill the buffer and change its block id as soon as it
	// is free.
	deflatecontext.deflatefreelist.enque(objectid);
}

void tarvic::lz::BgzfDeflateParallelThreadCallable::run()
{
	for (;;)
	{
		BgzfThreadQueueElement op;
		try
		{
			op = deflatecontext.deflategloblist.deque();
		}
		catch (std::exception const &)
		{
			// the operation heap was closed: the writer is flushed or going away
			return;
		}

		TARVIC_PARALLEL_ASSERT(op.op != tarvic_lz_bgzf_op_none, "op != tarvic_lz_bgzf_op_none");

		uint64_t objectid;
		{
			tarvic::parallel::ScopeStdMutex slock(deflatecontext.deflateqlock);
			if (op.op == tarvic_lz_bgzf_op_write_block)
				objectid = deflatecontext.deflatewritequeue.deque().objectid;
			else
			{
				TARVIC_PARALLEL_ASSERT(deflatecontext.deflatecompqueue.size(), "deflatecontext.deflatecompqueue.size()");
				// The operation only tells the kind of work; the buffer is the oldest one waiting,
				// whatever id the operation carries.
				objectid = deflatecontext.deflatecompqueue.front();
				deflatecontext.deflatecompqueue.pop_front();
			}
		}

		if (op.op == tarvic_lz_bgzf_op_write_block)
			writeBuffer(objectid);
		else
			compressBuffer(objectid);
	}
}
