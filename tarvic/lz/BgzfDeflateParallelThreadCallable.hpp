/*
 * BgzfDeflateParallelThreadCallable: a worker of BgzfDeflateParallel. It takes operations from
 * the operation heap until the heap is closed: a compress operation compresses the oldest buffer
 * of the compress queue and hands it to the write queue; a write operation writes the one
 * released buffer, calls the block callbacks, writes the index entries, releases the next block
 * and returns the buffer to the free list. Errors are kept in the context, never thrown.
 */
#ifndef TARVIC_LZ_BGZFDEFLATEPARALLELTHREADCALLABLE_HPP
#define TARVIC_LZ_BGZFDEFLATEPARALLELTHREADCALLABLE_HPP

#include <tarvic/lz/BgzfDeflateParallelContext.hpp>
#include <tarvic/lz/BgzfThreadOpBase.hpp>
#include <tarvic/parallel/StdThreadCallable.hpp>

namespace tarvic
{
	namespace lz
	{
		struct BgzfDeflateParallelThreadCallable : public tarvic::parallel::StdThreadCallable, public BgzfThreadOpBase
		{
			BgzfDeflateParallelContext & deflatecontext;

			BgzfDeflateParallelThreadCallable(BgzfDeflateParallelContext & rdeflatecontext) : deflatecontext(rdeflatecontext) {}

			void run() override;

			private:
			void compressBuffer(uint64_t const objectid);
			void writeBuffer(uint64_t const objectid);
		};
	}
}
#endif
