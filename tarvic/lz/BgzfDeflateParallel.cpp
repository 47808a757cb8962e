/*
 * Fills buffers on the caller's thread and leaves compressing and writing to workers. A full
 * buffer goes onto the compress queue, an operation for it goes onto the heap the workers take
 * from, and the caller then waits for a free buffer. Ending the stream means draining first and
 * terminating the heap afterwards, because a worker leaves once its deque throws. After a drain
 * there is no current buffer, which is what makes write() and put() refuse more data.
 */
#include <tarvic/lz/BgzfDeflateParallel.hpp>
#include <tarvic/lz/BgzfDeflateParallelThreadCallable.hpp>
#include <tarvic/lz/DeflateDefaults.hpp>
#include <tarvic/parallel/ParallelAssert.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>

namespace
{
	// Returns the value so that it can run inside the initializer list. Zero buffers would make
	// the wait on the free list endless; without workers no filled buffer would come back.
	uint64_t checkPositive(uint64_t const v, char const * what)
	{
		if (!v)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] BgzfDeflateParallel: the number of " << what << " must be at least 1" << std::endl;
			se.finish();
			throw se;
		}
		return v;
	}
}

tarvic::lz::BgzfDeflateParallel::BgzfDeflateParallel(std::ostream & out, uint64_t const numthreads, uint64_t const numbuffers, int const level, std::ostream * indexstream)
: deflategloblist(1),
  deflatecontext(deflategloblist, out, checkPositive(numbuffers, "buffers"), level, indexstream),
  T(checkPositive(numthreads, "threads")), uncaughtAtConstruction(std::uncaught_exceptions()), errorThrown(false), endBlockWithheld(false)
{
	deflatecontext.getDefaultDeflateGetCur();

	try
	{
		for (uint64_t i = 0; i < T.size(); ++i)
		{
			std::unique_ptr<tarvic::parallel::StdThreadCallable> callable(new BgzfDeflateParallelThreadCallable(deflatecontext));
			T[i] = tarvic::parallel::StdThread::unique_ptr_type(new tarvic::parallel::StdThread(callable, std::string()));
			T[i]->start();
		}
	}
	catch (...)
	{
		// The destructor does not run when the constructor throws, so threads already started are
		// stopped here, before the context they refer to is destroyed.
		deflategloblist.terminate();
		joinWorkers();
		throw;
	}
}

void tarvic::lz::BgzfDeflateParallel::joinWorkers() noexcept
{
	for (uint64_t i = 0; i < T.size(); ++i)
		if (T[i])
		{
			// Each join has its own try, so one failure does not leave the other threads unjoined.
			try
			{
				T[i]->tryJoin();
			}
			catch (...)
			{
			}
		}
}

tarvic::lz::BgzfDeflateParallel::~BgzfDeflateParallel()
{
	if (!deflatecontext.deflateoutflushed && !endBlockWithheld)
	{
		try
		{
			// Compared with the count at construction, not with zero: a writer created while
			// another exception unwinds has 1 then and 1 now and still finishes normally.
			bool const unwinding = std::uncaught_exceptions() > uncaughtAtConstruction;
			if (unwinding || deflatecontext.hasError())
				drain();
			else
				flush();
		}
		catch (std::exception const & ex)
		{
			// flush() threw the kept error or the end-of-file block could not be written
			if (!errorThrown)
				try { std::cerr << ex.what() << std::flush; } catch (...) {}
			errorThrown = true;
		}
		catch (...)
		{
		}
	}

	if (deflatecontext.hasError() && !errorThrown)
	{
		try { std::cerr << deflatecontext.getErrorCopy().what() << std::flush; } catch (...) {}
	}

	deflategloblist.terminate();
	joinWorkers();
}

void tarvic::lz::BgzfDeflateParallel::registerBlockOutputCallback(BgzfDeflateOutputCallback * cb)
{
	deflatecontext.blockoutputcallbacks.push_back(cb);
}

void tarvic::lz::BgzfDeflateParallel::throwError()
{
	errorThrown = true;
	throw deflatecontext.getErrorCopy();
}

// a writer without a current buffer was drained after an error or flushed: it takes no more data
void tarvic::lz::BgzfDeflateParallel::checkCurrent()
{
	if (deflatecontext.deflatecurobject == BgzfDeflateParallelContext::getNoBuffer())
	{
		if (deflatecontext.hasError())
			throwError();
		tarvic::exception::TarvicException se;
		se.getStream() << "[E] BgzfDeflateParallel: data written after flush()" << std::endl;
		se.finish();
		throw se;
	}
}

void tarvic::lz::BgzfDeflateParallel::flushInternal()
{
	if (deflatecontext.hasError())
	{
		drain();
		throwError();
	}

	{
		// The id is queued before the operation, because a worker that takes the operation expects
		// a non-empty queue and takes its front entry.
		tarvic::parallel::ScopeStdMutex slock(deflatecontext.deflateqlock);
		deflatecontext.deflatecompqueue.push_back(deflatecontext.deflatecurobject);
	}
	deflategloblist.enque(BgzfThreadQueueElement(BgzfThreadOpBase::tarvic_lz_bgzf_op_compress_block, deflatecontext.deflatecurobject, 0));
	deflatecontext.deflatecurobject = BgzfDeflateParallelContext::getNoBuffer();

	// back-pressure: wait for a buffer to come back from the workers
	deflatecontext.getDefaultDeflateGetCur();
}

void tarvic::lz::BgzfDeflateParallel::drain()
{
	uint64_t const cur = deflatecontext.deflatecurobject;
	if (cur != BgzfDeflateParallelContext::getNoBuffer())
	{
		deflatecontext.deflatecurobject = BgzfDeflateParallelContext::getNoBuffer();
		BgzfDeflateBase & B = *(deflatecontext.deflateB[cur]);
		bool const empty = (B.inbuf.pc == B.inbuf.pa);
		if (empty)
		{
			// The block id of this unused buffer is never written, so no later block could follow
			// in order; none comes, as there is no current buffer any more.
			deflatecontext.deflatefreelist.enque(cur);
		}
		else
		{
			{
				tarvic::parallel::ScopeStdMutex slock(deflatecontext.deflateqlock);
				deflatecontext.deflatecompqueue.push_back(cur);
			}
			deflategloblist.enque(BgzfThreadQueueElement(BgzfThreadOpBase::tarvic_lz_bgzf_op_compress_block, cur, 0));
		}
	}

	// wait until every buffer is back on the free list: take them all, then return them
	uint64_t const n = deflatecontext.deflateB.size();
	std::vector<uint64_t> ids;
	ids.reserve(n);
	// A worker returns a buffer only after its write step, so with 4 buffers the fourth deque
	// succeeds only when no block is pending. Putting them back lets a later drain() count to 4
	// again.
	for (uint64_t i = 0; i < n; ++i)
		ids.push_back(deflatecontext.deflatefreelist.deque());
	for (uint64_t const id : ids)
		deflatecontext.deflatefreelist.enque(id);
}

void tarvic::lz::BgzfDeflateParallel::write(char const * data, uint64_t n)
{
	while (n)
	{
		checkCurrent();
		BgzfDeflateBase & B = *(deflatecontext.deflateB[deflatecontext.deflatecurobject]);
		// With 10 bytes free and n = 25 this copies 10, hands the buffer over and leaves 15. A
		// buffer is handed over as soon as it is full, so the current one has room on entry.
		uint64_t const k = std::min(n, static_cast<uint64_t>(B.inbuf.pe - B.inbuf.pc));
		std::memcpy(B.inbuf.pc, data, k);
		B.inbuf.pc += k;
		data += k;
		n -= k;
		if (B.inbuf.pc == B.inbuf.pe)
			flushInternal();
	}
}

void tarvic::lz::BgzfDeflateParallel::put(uint8_t const c)
{
	checkCurrent();
	BgzfDeflateBase & B = *(deflatecontext.deflateB[deflatecontext.deflatecurobject]);
	TARVIC_PARALLEL_ASSERT(B.inbuf.pc != B.inbuf.pe,
		"deflatecontext.deflateB[deflatecontext.deflatecurobject]->pc != deflatecontext.deflateB[deflatecontext.deflatecurobject]->pe");
	*(B.inbuf.pc++) = c;
	if (B.inbuf.pc == B.inbuf.pe)
		flushInternal();
}

void tarvic::lz::BgzfDeflateParallel::finishWithoutEndBlock() noexcept
{
	if (deflatecontext.deflateoutflushed || endBlockWithheld)
		return;
	// Set before draining, so the destructor skips its own finish even if drain() throws.
	endBlockWithheld = true;
	try
	{
		drain();
	}
	catch (...)
	{
		// the destructor still stops and joins the workers
	}
}

void tarvic::lz::BgzfDeflateParallel::flush()
{
	if (deflatecontext.deflateoutflushed)
		return;

	drain();
	deflategloblist.terminate();

	if (deflatecontext.hasError())
		throwError();

	BgzfDeflateBase eofbase(DeflateDefaults::getDefaultLevel(), false, -1);
	BgzfDeflateZStreamBaseFlushInfo const BDZSBFI = eofbase.flush(true);
	TARVIC_PARALLEL_ASSERT(!BDZSBFI.movesize, "! BDZSBFI.movesize");
	{
		tarvic::parallel::ScopeStdMutex wlock(deflatecontext.deflateoutlock);
		// the end-of-file block carries no data: callbacks get a null uncompressed pointer
		deflatecontext.streamWrite(nullptr, 0, eofbase.outbuf.outbuf.begin(), BDZSBFI.getCompressedSize());
	}

	// Stays false when something above throws, so a later flush() runs again instead of returning
	// early.
	deflatecontext.deflateoutflushed = true;
}
