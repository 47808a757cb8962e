/*
 * BgzfInflateParallel: reads a BGZF stream with its own worker threads and hands the inflated
 * blocks to one consumer strictly in stream order, one block per readAndInfo() call (the same
 * interface as the serial BgzfInflate).
 *
 * BgzfInflateParallel(in, numthreads): in is not owned and is read only by the workers from now
 * on; numthreads workers (at least 1) and getBlocksPerThread() * numthreads block objects (64 KiB
 * of compressed and 64 KiB of uncompressed data each), which bound the memory and the
 * read-ahead. The workers take no threads from any shared pool.
 *
 * readAndInfo(buffer, size): size must be at least 65536, else a TarvicException and nothing is
 * consumed. Copies the next block's uncompressed data to buffer and returns its info; an empty
 * block in the middle of the stream has size 0 and no stream-end flag. The empty last block is
 * returned with the stream-end flag; every later call returns (0, 0, stream end, 0). A read or
 * inflate error (truncated block, bad header, CRC mismatch, a stream without its end-of-file
 * block) is thrown when the consumer asks for that block, once; later calls then return the end.
 *
 * The destructor stops the workers (also when the stream was not read to its end) and joins them.
 */
#ifndef TARVIC_LZ_BGZFINFLATEPARALLEL_HPP
#define TARVIC_LZ_BGZFINFLATEPARALLEL_HPP
#include <tarvic/lz/BgzfInflateInfo.hpp>
#include <tarvic/lz/BgzfInflateParallelContext.hpp>
#include <tarvic/parallel/StdThread.hpp>
#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateParallel
		{
			BgzfInflateParallel(std::istream & in, uint64_t const numthreads);
			BgzfInflateParallel(BgzfInflateParallel const &) = delete;
			BgzfInflateParallel & operator=(BgzfInflateParallel const &) = delete;
			~BgzfInflateParallel();

			BgzfInflateInfo readAndInfo(char * const buffer, uint64_t const size);

			// 64 blocks (8 MiB) per worker: the read-ahead outlasts a few scheduler time slices
			// in which the consumer does not run on a loaded machine, so that a full pool does
			// not stop the workers; with 8 threads about 60 MB are resident, half of what the
			// thread-pool reader holds
			static uint64_t getBlocksPerThread() { return 64; }

			private:
			BgzfInflateParallelContext::work_heap_type workheap;
			std::unique_ptr<BgzfInflateParallelContext> context;
			std::vector<tarvic::parallel::StdThread::unique_ptr_type> threads;
			bool terminated;

			void terminate();
			// how long the consumer now waits awake for the next block before it sleeps
			uint64_t spinmicros;
			static uint64_t getMaxSpinMicroseconds() { return 100; }

			// the next block from the ordered heap
			BgzfThreadQueueElement takeNext();
		};
	}
}
#endif
