/*
 * BgzfInflateThreadPoolReader: the uncompressed bytes of a BGZF stream, with the blocks read and
 * inflated ahead (up to 64 MiB of compressed input) on a thread pool and delivered in file order.
 *
 * BgzfInflateThreadPoolReader(in, numthreads, copy): starts and owns a pool of numthreads (at
 * least 1) workers. BgzfInflateThreadPoolReader(in, pool, copy): runs on a pool shared with
 * others. in is not owned; copy (may be null, not owned) receives the uncompressed bytes, a whole
 * block at a time as each block is loaded.
 *
 * read(p, n) copies up to n bytes and returns the count (fewer only at the end of the data; also
 * kept for gcount()). get() returns the next byte (0-255) or -1 at the end.
 *
 * Errors (TarvicException): an empty input "[E] unexpected EOF in
 * tarvic:lz::BgzfInflateReadPackageDispatcher::dispatch"; a cut block, a missing end-of-file
 * block, a malformed block or a CRC mismatch the error the serial reader gives, thrown on the
 * reader's thread by a later read (with an own pool; on a shared pool the error is
 * "BgzfInflateThreadPoolReader::loadBlock(): thread pool is in panic mode"); a failed copy
 * stream "[E] BgzfInflateThreadPoolReader::loadBlock: copy stream failed".
 *
 * Destruction: an own pool is terminated and joined (a kept worker error is dropped); on a
 * shared pool the reader waits until none of its packages is queued or running any more (or the
 * pool's workers have ended). The reader belongs to one thread.
 */
#ifndef TARVIC_LZ_BGZFINFLATETHREADPOOLREADER_HPP
#define TARVIC_LZ_BGZFINFLATETHREADPOOLREADER_HPP

#include <tarvic/lz/BgzfInputContext.hpp>
#include <tarvic/parallel/SimpleThreadPool.hpp>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateThreadPoolReader
		{
			typedef BgzfInflateThreadPoolReader this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			static uint64_t getContextSize() { return 64ull * 1024ull * 1024ull; }

			std::istream & in;
			std::unique_ptr<tarvic::parallel::SimpleThreadPool> PSTP;
			tarvic::parallel::SimpleThreadPool & STP;
			BgzfInputContext::unique_ptr_type context;
			bool ateof;
			BgzfInputContext::result_type current;
			bool holding;
			char const * pa;
			char const * pe;
			uint64_t lgcount;
			std::ostream * copystr;

			BgzfInflateThreadPoolReader(std::istream & rin, uint64_t const numthreads, std::ostream * rcopystr = nullptr);
			BgzfInflateThreadPoolReader(std::istream & rin, tarvic::parallel::SimpleThreadPool & rSTP, std::ostream * rcopystr = nullptr);
			BgzfInflateThreadPoolReader(BgzfInflateThreadPoolReader const &) = delete;
			BgzfInflateThreadPoolReader & operator=(BgzfInflateThreadPoolReader const &) = delete;
			~BgzfInflateThreadPoolReader();

			uint64_t read(char * p, uint64_t n);
			uint64_t gcount() const { return lgcount; }
			int get();

			private:
			static tarvic::parallel::SimpleThreadPool * makePool(uint64_t const numthreads);
			bool loadBlock();
		};
	}
}
#endif
