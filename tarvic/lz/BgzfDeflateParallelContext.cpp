/*
 * Hands out buffers, writes finished blocks and keeps one error for the caller and the workers. A
 * buffer has a fixed index in deflateB and gets a new block id each time it becomes current; the
 * ids count up from 0 and set the order in the file. The error has its own lock because several
 * workers may report at once.
 */
#include <tarvic/lz/BgzfDeflateParallelContext.hpp>
#include <tarvic/parallel/ParallelAssert.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>

tarvic::lz::BgzfDeflateParallelContext::BgzfDeflateParallelContext(
	op_heap_type & rdeflategloblist, std::ostream & rdeflateout, uint64_t const rnumbuffers, int const level, std::ostream * rdeflateindexstr)
: deflategloblist(rdeflategloblist), deflateoutlock(), deflateoutid(0), deflatenextwriteid(0), deflateout(rdeflateout),
  deflateoutflushed(false), deflateB(rnumbuffers), deflatefreelist(), deflatecurobject(getNoBuffer()), deflatecompqueue(),
  blockidinfo(deflateB), blockidcomparator(deflateB), deflatewritequeue(blockidcomparator, blockidinfo),
  deflateexceptionid(getNoError()), deflatepse(), deflateexlock(), deflateqlock(), deflateindexstr(rdeflateindexstr),
  blockoutputcallbacks()
{
	for (uint64_t i = 0; i < deflateB.size(); ++i)
	{
		deflateB[i] = BgzfDeflateBase::unique_ptr_type(new BgzfDeflateBase(level, true, -1));
		deflateB[i]->objectid = i;
		deflatefreelist.enque(i);
	}
}

tarvic::lz::BgzfDeflateParallelContext::~BgzfDeflateParallelContext()
{
	if (deflateindexstr)
	{
		try
		{
			deflateindexstr->flush();
		}
		catch (...)
		{
		}
	}
}

void tarvic::lz::BgzfDeflateParallelContext::getDefaultDeflateGetCur()
{
	uint64_t const id = deflatefreelist.deque();
	deflateB[id]->blockid = deflateoutid++;
	deflatecurobject = id;
}

void tarvic::lz::BgzfDeflateParallelContext::streamWrite(uint8_t const * uncompressed, uint64_t const ulen, uint8_t const * compressed, uint64_t const clen)
{
	deflateout.write(reinterpret_cast<char const *>(compressed), clen);
	if (!deflateout)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "failed to write compressed data to bgzf stream." << std::endl;
		se.finish();
		throw se;
	}
	// Reached only when the stream took the block, so callbacks do not see one whose write failed.
	for (auto * cb : blockoutputcallbacks)
		(*cb)(uncompressed, ulen, compressed, clen);
}

void tarvic::lz::BgzfDeflateParallelContext::streamWrite(uint8_t const * uncompressed, uint8_t const * compressed, BgzfDeflateZStreamBaseFlushInfo const & FI)
{
	TARVIC_PARALLEL_ASSERT(FI.blocks == 0 || FI.blocks == 1 || FI.blocks == 2, "FI.blocks == 0 || FI.blocks == 1 || FI.blocks == 2");
	if (FI.blocks >= 1)
		streamWrite(uncompressed, FI.block_a_u, compressed, FI.block_a_c);
	// With block_a_u = 40000 and block_a_c = 30000, the second block starts 40000 bytes into the
	// input and 30000 into the output.
	if (FI.blocks == 2)
		streamWrite(uncompressed + FI.block_a_u, FI.block_b_u, compressed + FI.block_a_c, FI.block_b_c);
}

void tarvic::lz::BgzfDeflateParallelContext::setError(uint64_t const id, tarvic::exception::TarvicException const & ex)
{
	tarvic::parallel::ScopeStdMutex slock(deflateexlock);
	// Ids follow file order: a write error in block 2 has id 5 and replaces a compression error in
	// block 3, id 6. The no-error value is the maximum, so a first error is kept.
	if (id < deflateexceptionid)
	{
		deflatepse = ex.uclone();
		deflateexceptionid = id;
	}
}

void tarvic::lz::BgzfDeflateParallelContext::setError(uint64_t const id, std::exception const & ex)
{
	tarvic::exception::TarvicException se;
	se.getStream() << ex.what() << std::endl;
	se.finish();
	setError(id, se);
}

bool tarvic::lz::BgzfDeflateParallelContext::hasError()
{
	tarvic::parallel::ScopeStdMutex slock(deflateexlock);
	return deflateexceptionid != getNoError();
}

// Needs hasError() to be true, as deflatepse is null before the first error. The copy is made
// under the lock because a worker may still replace the kept error.
tarvic::exception::TarvicException tarvic::lz::BgzfDeflateParallelContext::getErrorCopy()
{
	tarvic::parallel::ScopeStdMutex slock(deflateexlock);
	return tarvic::exception::TarvicException(*deflatepse);
}
